#!/usr/bin/env bash
# Runs the Windows converter, karvex.exe, under Wine on a virtual X screen and uses
# its dialog as a user would, with real mouse and key events (xdotool):
#   - the window titled "Karvex" appears, its client area the template's size in
#     dialog units converted with the template's font, its icon on the desktop;
#   - a screenshot of it goes to BUILD/bin/karvex-dialog-windows.png;
#   - the keyboard focus starts on "Load 3ds file", and Enter there or on a check
#     box does nothing (Exit, the default button, is not pressed);
#   - the arrow keys move through the kind buttons in the order the screen shows
#     them (the enemy kind stands above the door kind, after it in the template);
#   - the enemy kind is chosen, and a sample is loaded through the file-open dialog,
#     which starts in the kind's folder (the file's name typed into it, then Enter),
#     and saved; the data root's name is not ASCII; the model file equals the one
#     karvex-convert.exe writes for the same file and kind;
#   - the pointer over the disabled original size X shows its whole number in a
#     tooltip;
#   - a size that Save refuses takes the keyboard with its text selected once the
#     message is closed;
#   - a size typed into a new-size edit moves the linked size;
#   - a glTF file of two animations asks which one in a list dialog of its own; the
#     first, taken with Enter, saves the model karvex-convert.exe writes;
#   - the Escape key ends the program with exit code 0, and so does the close box in
#     a second run, which starts with the kind saved in the first one checked (the
#     settings file that KARVEX_SETTINGS names);
#   - a file named on the command line (as Explorer passes a file dropped on
#     karvex.exe) is loaded at the start, and a file dropped on the dialog (by the
#     XDND protocol, which Wine hands on as WM_DROPFILES; tools/xdnd_drop) from a
#     folder outside the data tree replaces it; an unknown option gives the usage
#     and exit code 2;
#   - at 144 and 192 dots per inch the dialog matches its template and no static
#     text is cut.
# dialog-probe.exe (a test program of the build) reads the dialog's controls from
# outside to find where to click and when a step has finished.
#
#   bash tools/test-windows-dialog.sh [BUILD]      BUILD: the Windows build, build-win
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-win}")
bin=$build/bin
samples=$(realpath tests/data/3ds)
sample=claw.3DS
kind=3
kind_button=1007
kind_folder=EnemyModels.mod
# Control ids of the template.
load_button=1003
bounding_box_check=1010
destination_edit=1002
save_button=1025
original_size_x=1012
new_size_x=1015

for program in karvex.exe karvex-convert.exe dialog-probe.exe; do
  if [ ! -f "$bin/$program" ]; then
    echo "test-windows-dialog: $bin/$program is missing (bash tools/build-windows.sh)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
# The drag source that drops a file on the dialog, an X client of this machine.
c++ -std=c++20 -O1 -o "$work/xdnd-drop" tools/xdnd_drop/xdnd_drop.cpp -lX11
xvfb_pid=
karvex_pid=
# The build's Wine prefix, shared with tools/check-windows.sh; no Mono or Gecko
# installers.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Set while a run at another scaling has changed the prefix's dots per inch.
dpi_changed=
finish() {
  if [ -n "$dpi_changed" ]; then
    wineserver -k || true
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  if [ -n "$karvex_pid" ] && kill -0 "$karvex_pid" 2>/dev/null; then
    wineserver -k || true
  fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "test-windows-dialog: FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$bin/karvex-dialog-windows-failure.png" 2>/dev/null &&
      echo "  the screen: $bin/karvex-dialog-windows-failure.png" >&2
  fi
  if [ -f "$work/karvex.log" ]; then sed 's/^/  karvex: /' "$work/karvex.log" >&2; fi
  exit 1
}

# wait_for SECONDS COMMAND...: runs the command every half second until it succeeds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 2))
  while ((tries-- > 0)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.5
  done
  return 1
}

# A Linux path as Wine's drive Z: names it.
windows_path() {
  local path=${1//\//\\}
  echo "Z:$path"
}

probe() {
  wine "$bin/dialog-probe.exe" "$@" | tr -d '\r'
}

# click ID: a mouse click at the centre of a control of the dialog.
click() {
  local x y
  read -r x y < <(probe centre "$1") || fail "no control $1 to click"
  xdotool mousemove "$x" "$y" click 1
}

text_is() {
  [ "$(probe text "$1")" = "$2" ]
}

checked_is() {
  [ "$(probe checked "$1")" = "$2" ]
}

focus_is() {
  [ "$(probe focus)" = "$1" ]
}

# A virtual screen of our own: Xvfb picks a free display number and writes it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# Wine programs run before this test (the Windows build's tests) may have left the
# prefix's server running without a screen: it ends before the dialog starts, so
# that the next one belongs to this screen.
timeout 60 wineserver -w || wineserver -k
# The prefix is made once per build folder: its first start takes a while.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows-dialog: making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# The dialog's font, MS Sans Serif, comes with Wine's fonts (fonts-wine); the prefix
# looks for fonts in its Windows folder.
fonts=$WINEPREFIX/drive_c/windows/Fonts
if [ ! -f "$fonts/sserife.fon" ] && [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/* "$fonts/"
fi
# No window manager runs on the virtual screen: Wine draws the window frames itself,
# so the X window is the whole window, caption and icon included.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1

# The programs, each with a config.cfg naming a data tree of its own. The dialog's
# tree has a folder name that is not ASCII, and the sample in its kind's folder.
dialog_tree="$work/Modèles"
dialog_folder="$dialog_tree/(Developer Files)/Models/$kind_folder"
mkdir -p "$work/dialog" "$work/convert" "$dialog_folder" \
  "$work/convert-tree/(Developer Files)/Models/$kind_folder"
cp "$samples/$sample" "$dialog_folder/"
# A glTF sample with a second animation, for the question which one to convert.
gltf_sample=Twice.gltf
perl -0pe 's/("animations": \[)(\s*\{.*?\n    \})/$1$2,$2/s' \
  tests/data/gltf/AnimatedTriangle.gltf >"$dialog_folder/$gltf_sample"
cp "$bin/karvex.exe" "$work/dialog/"
cp "$bin/karvex-convert.exe" "$work/convert/"
echo "$(windows_path "$dialog_tree") $(windows_path "$work/none")" >"$work/dialog/config.cfg"
echo "$(windows_path "$work/convert-tree") $(windows_path "$work/none")" >"$work/convert/config.cfg"
# What the dialog remembers between runs goes here, not into the prefix's profile.
settings="$work/settings/settings.cfg"
KARVEX_SETTINGS=$(windows_path "$settings")
export KARVEX_SETTINGS

# launch_karvex [ARGUMENT...]: starts karvex.exe and waits until its dialog is
# there; window is then its X window. start_karvex: the same without arguments, and
# waits until the dialog matches the template.
window=
find_window() {
  window=$(xdotool search --name '^Karvex$' | head -n 1)
  [ -n "$window" ]
}
launch_karvex() {
  rm -f "$work/karvex.exit"
  (
    cd "$work/dialog"
    wine karvex.exe "$@" >"$work/karvex.log" 2>&1
    echo $? >"$work/karvex.exit"
  ) &
  karvex_pid=$!
  wait_for 90 find_window || fail "no window titled Karvex"
}
start_karvex() {
  launch_karvex
  wait_for 30 probe check || { probe check >&2 || true; fail "the dialog does not match its template"; }
}

# expect_exit_zero HOW: waits for karvex.exe to end after HOW, with exit code 0.
expect_exit_zero() {
  wait_for 30 test -f "$work/karvex.exit" || fail "$1 did not end the program"
  local code
  code=$(cat "$work/karvex.exit")
  [ "$code" = 0 ] || fail "karvex.exe ended with exit code $code after $1"
  karvex_pid=
  echo "test-windows-dialog: $1 ended karvex.exe with exit code 0"
}

start_karvex
read -r _ width height _ client_width client_height < <(probe check)
shown_width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
shown_height=$(xwininfo -id "$window" | awk '/Height:/ {print $2}')
if [ "$shown_width x $shown_height" != "$width x $height" ]; then
  fail "the X window is $shown_width x $shown_height pixels, the dialog $width x $height"
fi
echo "test-windows-dialog: window \"Karvex\" $width x $height pixels, client area" \
  "$client_width x $client_height (the template's size in its font)"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (' || fail "the window shows no icon"

# The keyboard goes to the dialog once its empty lower left corner is clicked; the
# focus is then on "Load 3ds file", where the dialog put it at the start.
find_open() { xdotool search --name '^Open$'; }
xdotool mousemove --window "$window" 20 $((height - 20)) click 1
sleep 1
focused=$(probe focus) || fail "no control of the dialog has the focus"
[ "$focused" = "$load_button" ] || fail "the first focus is on control $focused, not $load_button"
# Enter on the focused button, then on a check box, does nothing.
xdotool key Return
click "$bounding_box_check"
wait_for 10 checked_is "$bounding_box_check" 0 || fail "a click did not clear $bounding_box_check"
xdotool key Return
sleep 2
kill -0 "$karvex_pid" 2>/dev/null || fail "Enter outside an edit ended the program"
if find_open >/dev/null; then fail "Enter on \"Load 3ds file\" opened the file dialog"; fi
checked_is "$bounding_box_check" 0 || fail "Enter on $bounding_box_check changed it"
echo "test-windows-dialog: the first focus is on \"Load 3ds file\"; Enter outside an edit does nothing"

# Down from the wall kind reaches the enemy kind, which stands below it, then the
# door kind; Up goes back the same way.
wall_button=1005
door_button=1006
click "$wall_button"
wait_for 10 checked_is "$wall_button" 1 || fail "a click did not choose the wall kind"
for step in "Down $kind_button" "Down $door_button" "Up $kind_button" "Up $wall_button"; do
  read -r key button <<<"$step"
  xdotool key "$key"
  wait_for 10 checked_is "$button" 1 || fail "$key did not reach kind button $button"
  wait_for 10 focus_is "$button" || fail "$key did not give kind button $button the focus"
done
echo "test-windows-dialog: the arrow keys go through the kind buttons in screen order"

# The kind sets the check box again, as karvex-convert.exe has it.
click "$kind_button"
click "$load_button"
wait_for 30 find_open || fail "the file-open dialog did not appear"
sleep 1
xdotool type --delay 30 "$sample"
xdotool key Return
wait_for 60 text_is "$destination_edit" "${sample%.*}" || fail "$sample was not loaded"

# The dialog after the load, without the pointer over a control.
xdotool mousemove 1200 1000
sleep 1
import -window "$window" "$bin/karvex-dialog-windows.png"
echo "test-windows-dialog: screenshot $bin/karvex-dialog-windows.png"

# The original sizes are wider than their disabled edits: the pointer over one
# shows the whole number in a tooltip.
tip_is() {
  [ "$(probe tooltip)" = "$1" ]
}
read -r x y < <(probe centre "$original_size_x") || fail "no control $original_size_x"
xdotool mousemove "$x" "$y"
sleep 0.2
xdotool mousemove_relative 1 0
whole=$(probe text "$original_size_x")
wait_for 10 tip_is "$whole" || fail "the pointer over $original_size_x shows no tooltip \"$whole\""
xdotool mousemove 1200 1000
echo "test-windows-dialog: the original size X shows $whole whole in a tooltip"

click "$save_button"
model="$dialog_folder/${sample%.*}.mod"
wait_for 30 test -s "$model" || fail "Save wrote no model file"
# Save tells where the model went in a message box of its own, which takes the
# keyboard until Enter closes it.
find_note() { xdotool search --name '^Karvex$' | grep -vx "$window"; }
wait_for 30 find_note || fail "Save showed no note of where the model went"
sleep 1
xdotool key Return
wait_for 30 bash -c "! xdotool search --name '^Karvex$' | grep -vxq '$window'" ||
  fail "Enter did not close the note of the save"

(
  cd "$work/convert"
  wine karvex-convert.exe "$kind" "$(windows_path "$samples/$sample")" >"$work/convert.log" 2>&1
) || fail "karvex-convert.exe failed: $(cat "$work/convert.log")"
reference="$work/convert-tree/(Developer Files)/Models/$kind_folder/${sample%.*}.mod"
cmp "$model" "$reference" || fail "the dialog's model differs from karvex-convert.exe's"
echo "test-windows-dialog: the dialog saved the same $(stat -c %s "$model") bytes as karvex-convert.exe"
grep -qx "kind=$kind" "$settings" || fail "the settings file does not hold kind $kind: $(cat "$settings" 2>&1)"

# A size that is not a number stops the save with a message; once Enter has closed
# it, that edit has the keyboard with its whole text selected.
new_size_y=$((new_size_x + 1))
click "$new_size_y"
xdotool key End
for _ in $(seq 20); do xdotool key BackSpace; done
xdotool type --delay 30 12x
wait_for 10 text_is "$new_size_y" 12x || fail "typing into $new_size_y shows $(probe text "$new_size_y")"
click "$save_button"
wait_for 30 find_note || fail "Save showed no message about the size"
sleep 1
xdotool key Return
wait_for 30 bash -c "! xdotool search --name '^Karvex$' | grep -vxq '$window'" ||
  fail "Enter did not close the message about the size"
wait_for 10 focus_is "$new_size_y" || fail "the refused size $new_size_y has not the focus"
[ "$(probe selection "$new_size_y")" = "0 3" ] ||
  fail "the refused size's selection is $(probe selection "$new_size_y")"
echo "test-windows-dialog: the size Save refused has the focus, its text selected"

# Typing into a new-size edit: the logic reads each key's text, and the linked sizes
# follow in proportion to the original sizes.
original_x=$(probe text "$original_size_x")
original_y=$(probe text $((original_size_x + 1)))
click "$new_size_x"
xdotool key End
for _ in $(seq 20); do xdotool key BackSpace; done
xdotool type --delay 30 100
wait_for 10 text_is "$new_size_x" 100 || fail "typing into $new_size_x shows $(probe text "$new_size_x")"
linked_y=$(probe text $((new_size_x + 1)))
awk -v typed=100 -v x="$original_x" -v y="$original_y" -v shown="$linked_y" \
  'BEGIN { d = typed * y / x - shown; exit !(d < 0.001 && d > -0.001) }' ||
  fail "typing 100 beside the original sizes $original_x and $original_y shows $linked_y"
echo "test-windows-dialog: typing 100 into the new size X shows $linked_y as the linked size Y"

# Enter in an edit applies the size and closes nothing, though "Exit" is the default
# button.
xdotool key Return
sleep 2
kill -0 "$karvex_pid" 2>/dev/null || fail "Enter in a size edit ended the program"
text_is "$new_size_x" 100 || fail "Enter in $new_size_x changed it to $(probe text "$new_size_x")"

# A glTF file of two animations: the list dialog asks which one; Enter takes the
# first, as karvex-convert.exe does by default.
click "$load_button"
wait_for 30 find_open || fail "the file-open dialog did not appear for $gltf_sample"
sleep 1
xdotool type --delay 30 "$gltf_sample"
xdotool key Return
wait_for 30 find_note || fail "loading $gltf_sample asked nothing about its two animations"
sleep 1
import -window "$(find_note | head -n 1)" "$bin/karvex-choice-windows.png" 2>/dev/null || true
xdotool key Return
wait_for 60 text_is "$destination_edit" "${gltf_sample%.*}" || fail "$gltf_sample was not loaded"
click "$save_button"
gltf_model="$dialog_folder/${gltf_sample%.*}.mod"
wait_for 30 test -s "$gltf_model" || fail "Save wrote no model file of $gltf_sample"
wait_for 30 find_note || fail "Save showed no note of where the model went"
sleep 1
xdotool key Return
wait_for 30 bash -c "! xdotool search --name '^Karvex$' | grep -vxq '$window'" ||
  fail "Enter did not close the note of the save"
(
  cd "$work/convert"
  wine karvex-convert.exe "$kind" "$(windows_path "$dialog_folder/$gltf_sample")" \
    >"$work/convert.log" 2>&1
) || fail "karvex-convert.exe failed: $(cat "$work/convert.log")"
cmp "$gltf_model" "$work/convert-tree/(Developer Files)/Models/$kind_folder/${gltf_sample%.*}.mod" ||
  fail "the dialog's model of $gltf_sample differs from karvex-convert.exe's"
echo "test-windows-dialog: $gltf_sample asked which animation and saved the bytes of karvex-convert.exe"

# The Escape key goes to the window that has the keyboard: a click on the dialog's
# empty lower left corner gives it that.
xdotool mousemove --window "$window" 20 $((height - 20)) click 1
xdotool key Escape
expect_exit_zero "the Escape key"

# The close box, where the window's frame has it. The kind saved last is checked.
start_karvex
checked_is "$kind_button" 1 || fail "the kind saved in the last run is not checked at the start"
echo "test-windows-dialog: the kind saved in the last run is checked at the start"
read -r x y < <(probe closebox) || fail "the dialog has no close box"
xdotool mousemove "$x" "$y" click 1
expect_exit_zero "the close box"

# A file named on the command line is loaded at the start, without the file-open
# dialog; an unknown option is refused before any window.
launch_karvex "$(windows_path "$dialog_folder/$sample")"
wait_for 60 text_is "$destination_edit" "${sample%.*}" || fail "$sample named on the command line was not loaded"
if find_open >/dev/null; then fail "a file named on the command line opened the file dialog"; fi
# Dropped on the dialog's empty lower left corner, from a folder whose name needs
# escaping in the drag's list of files.
drops="$work/my drops"
dropped=ufo.3ds
mkdir -p "$drops"
cp "$samples/$dropped" "$drops/"
eval "$(xdotool getwindowgeometry --shell "$window")"
"$work/xdnd-drop" "$window" $((X + 20)) $((Y + height - 20)) "$drops/$dropped" ||
  fail "the dialog did not take the dropped $dropped"
wait_for 60 text_is "$destination_edit" "${dropped%.*}" || fail "the dropped $dropped was not loaded"
[ "$(probe text 1000)" = "$(windows_path "$drops/$dropped" | tail -c 28)" ] ||
  fail "the source edit shows $(probe text 1000) after the drop"
wineserver -k || true
karvex_pid=
set +e
wine "$work/dialog/karvex.exe" --bogus >"$work/usage.log" 2>&1
code=$?
set -e
[ "$code" = 2 ] || fail "karvex.exe --bogus ended with exit code $code, not 2"
grep -q "usage: karvex \\[FILE\\]" "$work/usage.log" || fail "karvex.exe --bogus gave no usage: $(cat "$work/usage.log")"
echo "test-windows-dialog: a file named on the command line is loaded at the start, a dropped one replaces it; --bogus gives the usage and exit code 2"

# At 144 and 192 dots per inch the dialog still matches its template, and no text
# is cut ("Destination name(without extension)" was at both).
for dpi in 144 192; do
  dpi_changed=1
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  start_karvex
  xdotool key --window "$window" Escape 2>/dev/null || true
  wineserver -k || true
  karvex_pid=
  echo "test-windows-dialog: at $dpi dots per inch the dialog matches its template, no text cut"
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wineserver -w
dpi_changed=
echo "test-windows-dialog: passed"
