/*
 * Reads scenes made of material chunks and checks two results of each read: the records in the
 * store and the exact console text. Colours, percentages and map files are nested chunks whose
 * meaning depends on the container read last, so many cases vary the order and nesting of chunks.
 * The text begins with three line breaks in each read, followed by a line per material and further
 * lines for some of its properties. Cases that read again release the store first, while the
 * reader state carries on.
 */
#include "tests/converter/reader/read_fixture.h"

using namespace chunkbuild;

namespace {

TEST_F(ReaderTest, DiffuseTakesTheRgbByteAndIgnoresTheFloat) {
  // The float colour comes second, so it would overwrite the byte colour if it were taken for the
  // diffuse.
  const Chunk diffuse = Chunk(id::kDiffuse)
                            .child(Chunk(id::kRgbByte).u8(255).u8(0).u8(0))
                            .child(Chunk(id::kRgbFloat).floats({0.1f, 0.2f, 0.3f}));
  const std::string out = Read(Scene(Material("Red").child(diffuse)));
  EXPECT_EQ(out, "\n\n\n    Reading Material block: Red\n");
  ASSERT_EQ(store.materialCount, 1);
  const SceneMaterial& red = store.materials[0];
  EXPECT_STREQ(red.name, "Red");
  EXPECT_EQ(red.diffuse[0], 255);
  EXPECT_EQ(red.diffuse[1], 0);
  EXPECT_EQ(red.diffuse[2], 0);
  EXPECT_EQ(red.transparency, 0);
}

TEST_F(ReaderTest, SpecularFloatWritesItsLine) {
  const std::string out = Read(Scene(Material("Shiny")
                                         .child(ColourFloat(id::kSpecular, 1, 1, 1))
                                         .child(ColourByte(id::kSpecular, 1, 2, 3))));
  // The line appears once: the float specular colour writes it and the byte one writes nothing.
  EXPECT_EQ(out, "\n\n\n    Reading Material block: Shiny\nYEAH!!!!!!!!!!!!!!!!1\n");
}

TEST_F(ReaderTest, RgbByteAfterANestedDiffuseIsStillDiffuse) {
  // The container id is not restored when Diffuse ends; an empty Diffuse container
  // sets it as well.
  for (const Chunk& diffuse : {ColourByte(id::kDiffuse, 1, 2, 3), Chunk(id::kDiffuse)}) {
    Read(Scene(Material("M").child(diffuse).child(Chunk(id::kRgbByte).u8(4).u8(5).u8(6))));
    // The stray colour after the container wins, so 4 and 6 stand here in both cases, even where
    // the container had already given 1 and 3.
    EXPECT_EQ(store.materials[0].diffuse[0], 4);
    EXPECT_EQ(store.materials[0].diffuse[2], 6);
    store.Release();
  }
}

// The ambient colour and the tint inside the texture map come after the diffuse, so either would
// replace 10, 20, 30 if taken for it.
TEST_F(ReaderTest, TintsAndOtherContainersLeaveDiffuseAlone) {
  Read(Scene(Material("M")
                 .child(ColourByte(id::kDiffuse, 10, 20, 30))
                 .child(ColourByte(id::kAmbient, 1, 1, 1))
                 .child(Chunk(id::kTextureMap).child(Chunk(id::kBlackTint).u8(9).u8(9).u8(9)))));
  EXPECT_EQ(store.materials[0].diffuse[0], 10);
  EXPECT_EQ(store.materials[0].diffuse[1], 20);
}

// A transparency container takes a single WORD: of 30 followed by 40, the 30 stays. A WORD in
// another container, such as shininess 70, does not count unless that container sits inside the
// transparency one, where its 20 is taken.
TEST_F(ReaderTest, TransparencyComesOnlyFromTheTransparencyWord) {
  struct Case {
    Chunk container;
    std::uint16_t transparency;
    std::string line;
  } cases[] = {
      {Percent(id::kTransparency, 50), 50, "          The transparency is: 50%\n"},
      {Percent(id::kTransparency, 0), 0, ""},
      {Percent(id::kShininess, 70), 0, ""},
      {Chunk(id::kTransparency).child(Chunk(id::kWord).u16(30)).child(Chunk(id::kWord).u16(40)), 30,
       "          The transparency is: 30%\n"},
      // A container inside Transparency ends the wait for its WORD, whether or not it
      // took a WORD itself; a chunk that keeps nothing does not.
      {Chunk(id::kTransparency).child(Percent(id::kShininess, 20)).child(Chunk(id::kWord).u16(30)),
       20, "          The transparency is: 20%\n"},
      {Chunk(id::kTransparency).child(Chunk(id::kShininess)).child(Chunk(id::kWord).u16(30)), 0,
       ""},
      {Chunk(id::kTransparency)
           .child(Chunk(id::kDiffuse).child(Chunk(id::kRgbByte).u8(1).u8(2).u8(3)))
           .child(Chunk(id::kWord).u16(30)),
       0, ""},
      {Chunk(id::kTransparency).child(Chunk(0xA100).u16(3)).child(Chunk(id::kWord).u16(30)), 30,
       "          The transparency is: 30%\n"},
  };
  // A percentage of zero is stored without a console line, which is why those cases expect an
  // empty line text.
  for (const Case& c : cases) {
    const std::string out = Read(Scene(Material("Glass").child(c.container)));
    EXPECT_EQ(out, "\n\n\n    Reading Material block: Glass\n" + c.line);
    EXPECT_EQ(store.materials[0].transparency, c.transparency);
    store.Release();
  }
}

TEST_F(ReaderTest, SecondTransparencyOfAMaterialReplacesTheFirstEvenWithZero) {
  const std::string out = Read(Scene(Material("Glass")
                                         .child(Percent(id::kTransparency, 50))
                                         .child(Percent(id::kTransparency, 0))));
  // The second value leaves no trace in the text, so the output still says 50% while the store
  // holds 0.
  EXPECT_EQ(out, "\n\n\n    Reading Material block: Glass\n          The transparency is: 50%\n");
  EXPECT_EQ(store.materials[0].transparency, 0);
}

// Both reads share the store and the reader state, so an 80 left over from the first file would
// show in the second.
TEST_F(ReaderTest, MaterialWithoutTransparencyIsResetToZero) {
  Read(Scene(Material("Glass").child(Percent(id::kTransparency, 80))));
  EXPECT_EQ(store.materials[0].transparency, 80);
  store.Release();
  Read(Scene(Material("Glass")));
  EXPECT_EQ(store.materials[0].transparency, 0);
}

TEST_F(ReaderTest, OnlyTheTextureMapGivesTheTextureFile) {
  const std::string out =
      Read(Scene(Material("Brick").child(MapFile(id::kOpacityMap, "alpha.bmp")),
                 Material("Wall").child(MapFile(id::kTextureMap, "brick.bmp"))));
  EXPECT_EQ(out,
            "\n\n\n    Reading Material block: Brick\n    Reading Material block: Wall\n"
            "        which uses brick.bmp file\n");
  // Checks just that the opacity map's file did not get in; Brick's field is not compared with a
  // set content.
  EXPECT_STRNE(store.materials[0].textureFile, "alpha.bmp");
  EXPECT_STREQ(store.materials[1].textureFile, "brick.bmp");
}

// The stored names are cut to their fields; the map file line shows the name as read.
TEST_F(ReaderTest, LongMaterialAndTextureNamesAreCut) {
  const std::string name(130, 'm');
  const std::string file(40, 'f');
  const std::string out = Read(Scene(Material(name).child(MapFile(id::kTextureMap, file))));
  // The cut names must still end in a terminator, since the string is built from the bare field:
  // 99 characters are kept of 130, and 21 of 40 for the texture file.
  EXPECT_EQ(std::string(store.materials[0].name), name.substr(0, 99));
  EXPECT_EQ(std::string(store.materials[0].textureFile), file.substr(0, 21));
  // The material's own line shows the name after the cut, unlike the texture line, which has the
  // full 40 characters.
  EXPECT_EQ(out, "\n\n\n    Reading Material block: " + name.substr(0, 99) +
                     "\n        which uses " + file + " file\n");
}

// None of the early chunks may reach the material that follows: Late keeps transparency 0, and no
// percentage or file line is written.
TEST_F(ReaderTest, MaterialChunksBeforeTheFirstMaterialAreDropped) {
  const std::string out =
      Read(Scene(ColourByte(id::kDiffuse, 1, 2, 3), Percent(id::kTransparency, 40),
                 MapFile(id::kTextureMap, "early.bmp"), Material("Late")));
  EXPECT_EQ(out, "\n\n\n    Reading Material block: Late\n");
  EXPECT_EQ(store.materialCount, 1);
  EXPECT_EQ(store.materials[0].transparency, 0);
}

}  // namespace
