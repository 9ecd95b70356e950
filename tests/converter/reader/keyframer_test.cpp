/*
 * Builds small scenes in memory, reads them through the fixture and checks the nodes, key tracks
 * and meshes that end up in the store. A scene usually pairs named meshes with a keyframer section
 * whose nodes refer to those meshes by name, so mesh order fixes the object numbers and node order
 * fixes the index into the track tables. Positions and axes are given in file order and expected
 * with y and z exchanged. A test that reads more than once releases the store in between, because
 * references and indices belong to the scene of the latest read.
 */
#include <cmath>

#include "tests/converter/reader/read_fixture.h"

using namespace chunkbuild;

namespace {

// The coordinates within a vertex differ, so a missed exchange of y and z shows: (1, 2, 3) must
// come back as (1, 3, 2).
const std::vector<Vec3> kTriangle = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
const std::vector<Tri> kOneFace = {{0, 1, 2}};

// A scene of meshes and a keyframer section.
template <class... Nodes>
Chunk Animated(const Chunk& objectMesh, const Nodes&... nodes) {
  // The meshes go in ahead of the keyframer so that they are already held when a node names one.
  // The trailing chunks need not be nodes: a track passed here lands directly in the keyframer
  // section, after its frames chunk.
  return Chunk(id::kMain)
      .child(objectMesh)
      .child(Container(id::kKeyframer, Frames(0, 100), nodes...));
}

Chunk Meshes(std::initializer_list<const char*> names) {
  Chunk mesh(id::kObjectMesh);
  // Objects are numbered in the order of the names, so {"Wheel", "Car"} makes Wheel object 0 and
  // Car object 1.
  for (const char* name : names) mesh.child(MeshObject(name, kTriangle, kOneFace));
  return mesh;
}

const KeyTrack& TrackOf(const std::vector<KeyTrack>& table, int node) {
  // The lookup is checked: an index with no entry throws and fails the test, and a negative node
  // number becomes a huge index that throws as well.
  return table.at(static_cast<std::size_t>(node));
}

TEST_F(ReaderTest, PositionKeysAreHeldInTheStoresAxes) {
  Read(Animated(Meshes({"Box"}),
                Node(id::kObjectNode, "Box", 7)
                    .child(Chunk(id::kObjectNumber).u16(3))
                    .child(Track(id::kPositionKeys, {{.frame = 0, .data = {1, 2, 3}},
                                                     {.frame = 65537, .data = {4, 5, 6}}}))));
  EXPECT_EQ(store.firstFrame, 0u);
  EXPECT_EQ(store.lastFrame, 100u);
  ASSERT_EQ(store.trackNodeCount, 1);
  const TrackNode& node = store.trackNodes[0];
  EXPECT_EQ(node.kind, kNodeObject);
  // The parent is kept as written although the scene has no node 7. The object number chunk's 3
  // replaces neither the parent nor the object index below, which comes from the name.
  EXPECT_EQ(node.parent, 7);
  EXPECT_EQ(node.object, 0);
  EXPECT_EQ(Object(0).claimed, 1);
  const KeyTrack& track = TrackOf(store.positionTracks, 0);
  ASSERT_EQ(track.keyCount, 2);
  const TrackKey& first = *track.firstKey;
  EXPECT_EQ(first.frame, 0);
  EXPECT_DOUBLE_EQ(first.position[0], 1);
  EXPECT_DOUBLE_EQ(first.position[1], 3);
  EXPECT_DOUBLE_EQ(first.position[2], 2);
  // Slot 0 is zero for a position key; rotation keys hold their running angle there. The exchanged
  // coordinates follow in slots 1 to 3.
  const float value[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(first.value[i], value[i]);
  // Keys form a chain linked in both directions, so both links between the two keys are checked.
  EXPECT_EQ(first.next, track.lastKey);
  EXPECT_EQ(track.lastKey->previous, &first);
  EXPECT_EQ(track.lastKey->frame, 1);  // 65537: the low 16 bits
  EXPECT_EQ(track.lastFrame, 1);
  // The key setup ran: two plain keys take the chord as tangent.
  EXPECT_FLOAT_EQ(first.outTangent[1], 3);
  // In the store's axes the chord is (4, 6, 5) minus (1, 3, 2), which is 3 along each axis, so the
  // tangents agree whichever axis is looked at.
  EXPECT_FLOAT_EQ(track.lastKey->inTangent[2], 3);
}

TEST_F(ReaderTest, TrackFlagsGiveLooping) {
  // Pairs of track flags and expected looping value. Either of the two low bits turns looping on,
  // and both together still give 1, not 3; bit 2 alone (flags 4) does not.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {{0, 0}, {2, 1}, {3, 1}, {4, 0}, {1, 1}};
  for (auto [flags, looping] : cases) {
    Read(Animated(Meshes({"Box"}),
                  Node(id::kObjectNode, "Box")
                      .child(Track(id::kScaleKeys, {{.frame = 0, .data = {1, 1, 1}}}, flags))
                      .child(Track(id::kHideKeys, {{.frame = 5}}, flags))));
    EXPECT_EQ(TrackOf(store.scaleTracks, 0).looping, looping) << flags;
    // A hide track gets the same flags as the scale track beside it but stays at 0 for each of
    // them.
    EXPECT_EQ(TrackOf(store.hideTracks, 0).looping, 0) << flags;
    // The next case reads into the same store and looks at node 0 again, so this case's scene has
    // to go first.
    store.Release();
  }
}

// Each set bit announces one float, stored in bit order. 0x0009 has bits 0 and 3, so 0.5 is the
// tension and 0.25 the ease-to; 0x0022 has bits 1 and 5, so 0.75 is the continuity and 99 belongs
// to a bit with no field. That last float must still be consumed, or the position after it would
// be read from the wrong place.
TEST_F(ReaderTest, SplineFlagsAnnounceKeyValues) {
  Read(Animated(Meshes({"Box"}),
                Node(id::kObjectNode, "Box")
                    .child(Track(id::kPositionKeys, {{.frame = 0,
                                                      .data = {1, 2, 3},
                                                      .splineFlags = 0x0009,
                                                      .splineValues = {0.5f, 0.25f}},
                                                     {.frame = 10,
                                                      .data = {4, 5, 6},
                                                      .splineFlags = 0x0022,
                                                      .splineValues = {0.75f, 99.0f}}}))));
  const KeyTrack& track = TrackOf(store.positionTracks, 0);
  ASSERT_EQ(track.keyCount, 2);
  const TrackKey& first = *track.firstKey;
  EXPECT_FLOAT_EQ(first.tension, 0.5f);
  EXPECT_FLOAT_EQ(first.easeTo, 0.25f);
  // Parameters whose bit is clear stay at zero.
  EXPECT_EQ(first.continuity, 0);
  EXPECT_EQ(first.bias, 0);
  EXPECT_EQ(first.easeFrom, 0);
  const TrackKey& second = *track.lastKey;
  EXPECT_FLOAT_EQ(second.continuity, 0.75f);
  EXPECT_EQ(second.tension, 0);
  EXPECT_EQ(second.frame, 10);
  EXPECT_DOUBLE_EQ(second.position[0], 4);  // bit 5's value was read and dropped
  EXPECT_DOUBLE_EQ(second.position[1], 6);
}

TEST_F(ReaderTest, RotationKeysKeepAWholeRunningAngle) {
  Read(Animated(Meshes({"Box"}),
                Node(id::kObjectNode, "Box")
                    .child(Track(id::kRotationKeys, {{.frame = 0, .data = {1.5f, 0, 0, 1}},
                                                     {.frame = 10, .data = {1.5f, 0, 0, 1}}}))));
  const KeyTrack& track = TrackOf(store.rotationTracks, 0);
  ASSERT_EQ(track.keyCount, 2);
  const TrackKey* key = track.firstKey;
  for (int k = 1; k <= 2; ++k, key = key->next) {
    SCOPED_TRACE(k);
    // (running angle, axis x, axis z, axis y)
    const float value[4] = {static_cast<float>(k), 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(key->value[i], value[i]);
    // Turned by 1.5 per key about the store's y axis.
    const double half = 0.75 * k;
    // A quaternion holds half the turn, so the second key, turned by 3.0 in total, has cos(1.5)
    // here.
    EXPECT_NEAR(key->rotation.w, std::cos(half), 1e-6);
    EXPECT_NEAR(key->rotation.x, 0, 1e-6);
    EXPECT_NEAR(key->rotation.y, std::sin(half), 1e-6);
    EXPECT_NEAR(key->rotation.z, 0, 1e-6);
  }
}

// The Hamilton product a (x) b, written out here so that the expected orientations do
// not lean on the converter's own quaternion code.
Quat Hamilton(const Quat& a, const Quat& b) {
  // The components are listed w first, as in StoreTurn. In the product a (x) b the turn b comes
  // first and a is applied after it.
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The turn by angle about a unit axis given in the store's axes.
Quat StoreTurn(double angle, double x, double y, double z) {
  // The axis must have length 1, otherwise the result is not a unit quaternion and the comparisons
  // below would be off.
  const double s = std::sin(angle / 2);
  return {static_cast<float>(std::cos(angle / 2)), static_cast<float>(s * x),
          static_cast<float>(s * y), static_cast<float>(s * z)};
}

TEST_F(ReaderTest, RotationKeysTurnOnFromThePreviousKeyAboutTheirOwnAxes) {
  // Keys about the file's x, z, x and y axes. A key's turn goes on the left of the
  // orientation so far; the running angle is cut toward zero after every key, so
  // 2 - 1.5 gives 0 and 0 - 1.5 gives -1 (not -2).
  struct Step {
    float angle;
    float axis[3];  // file axes
    // Holds the total after cutting. It is compared with the key's value slot and plays no part in
    // the expected orientation.
    float total;
    Quat turn;  // the same turn in the store's axes
  };
  // Moving an axis to the store's axes exchanges its y and z and leaves the sign of the angle
  // alone: the file's z axis (0, 0, 1) becomes (0, 1, 0), still turned by +1.
  const Step steps[] = {
      {1, {1, 0, 0}, 1, StoreTurn(1, 1, 0, 0)},
      {1, {0, 0, 1}, 2, StoreTurn(1, 0, 1, 0)},
      {-1.5f, {1, 0, 0}, 0, StoreTurn(-1.5, 1, 0, 0)},
      {-1.5f, {0, 1, 0}, -1, StoreTurn(-1.5, 0, 0, 1)},
  };
  std::vector<Key> keys;
  for (int k = 0; k < 4; ++k) {
    const Step& s = steps[k];
    keys.push_back({.frame = static_cast<std::uint32_t>(10 * k),
                    .data = {s.angle, s.axis[0], s.axis[1], s.axis[2]}});
  }
  Read(Animated(Meshes({"Box"}),
                Node(id::kObjectNode, "Box").child(Track(id::kRotationKeys, keys))));
  const KeyTrack& track = TrackOf(store.rotationTracks, 0);
  ASSERT_EQ(track.keyCount, 4);

  // Starts from the identity, so the first key's orientation is its own turn.
  Quat expected = {1, 0, 0, 0};
  const TrackKey* key = track.firstKey;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.total);
    // Stops the test if the chain is shorter than the key count says, before the null link is
    // followed.
    ASSERT_NE(key, nullptr);
    // The new turn must stand on the left, and it enters uncut: the third key turns by -1.5 even
    // though the running angle merely falls from 2 to 0.
    expected = Hamilton(s.turn, expected);
    EXPECT_NEAR(key->rotation.w, expected.w, 1e-6);
    EXPECT_NEAR(key->rotation.x, expected.x, 1e-6);
    EXPECT_NEAR(key->rotation.y, expected.y, 1e-6);
    EXPECT_NEAR(key->rotation.z, expected.z, 1e-6);
    // (running angle, axis x, axis z, axis y) of this key's own axis
    const float value[4] = {s.total, s.axis[0], s.axis[2], s.axis[1]};
    // Exact comparison works because the running angle is whole and the axis components are 0 or
    // 1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(key->value[i], value[i]) << i;
    key = key->next;
  }
  // The order is visible: the first two turns taken the other way round differ.
  const Quat reversed = Hamilton(steps[0].turn, steps[1].turn);
  const Quat& second = track.firstKey->next->rotation;
  // With two turns of 1 about x and y, z is -sin(0.5)^2, about -0.23, in the right order and +0.23
  // in the other. The gap of about 0.46 is far above the 0.1 asked for, so the loop's comparisons
  // can tell the two orders apart.
  EXPECT_GT(std::fabs(second.z - reversed.z), 0.1);
}

TEST_F(ReaderTest, PositionKeysOfEveryNodeKindFindTheirTable) {
  struct Case {
    std::uint16_t kind;
    bool target;
  };
  // The flag marks the two target node kinds, whose position keys belong in the target table
  // instead of the position table.
  const Case cases[] = {
      {id::kAmbientNode, false},     {id::kObjectNode, false},    {id::kCameraNode, false},
      {id::kCameraTargetNode, true}, {id::kOmniLightNode, false}, {id::kLightTargetNode, true},
      {id::kSpotLightNode, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.kind);
    Read(Animated(Meshes({"Box"}),
                  Node(c.kind, "Box")
                      .child(Track(id::kPositionKeys, {{.frame = 0, .data = {1, 2, 3}},
                                                       {.frame = 5, .data = {4, 5, 6}}}))));
    ASSERT_EQ(store.trackNodeCount, 1);
    // The kind held for a node equals the id of its chunk.
    EXPECT_EQ(store.trackNodes[0].kind, c.kind);
    const KeyTrack& filled = TrackOf(c.target ? store.targetTracks : store.positionTracks, 0);
    // The other table still has an entry for this node, so the lookup succeeds and finds a track
    // with no keys and a null first key.
    const KeyTrack& empty = TrackOf(c.target ? store.positionTracks : store.targetTracks, 0);
    EXPECT_EQ(filled.keyCount, 2);
    EXPECT_EQ(empty.keyCount, 0);
    EXPECT_EQ(empty.firstKey, nullptr);
    store.Release();
  }
}

// The first node naming Wheel takes the mesh itself. The second finds it claimed and gets a copy
// appended as object 2, so Car keeps number 1 for the third node. The pivot equals the first
// vertex, which makes the order visible: a copy taken before the pivot was applied would still
// have 1 and 3 in the coordinates checked at the end.
TEST_F(ReaderTest, SecondNodeNamingAClaimedMeshMovesACopy) {
  Read(Animated(Meshes({"Wheel", "Car"}), Node(id::kObjectNode, "Wheel").child(Pivot(1, 2, 3)),
                Node(id::kObjectNode, "Wheel"), Node(id::kObjectNode, "Car")));
  ASSERT_EQ(store.objectCount, 3);
  EXPECT_EQ(store.trackNodes[0].object, 0);
  EXPECT_EQ(store.trackNodes[1].object, 2);
  EXPECT_EQ(store.trackNodes[2].object, 1);
  const SceneObject& copy = Object(2);
  EXPECT_STREQ(copy.name, "Wheel");
  EXPECT_EQ(copy.claimed, 1);
  ASSERT_EQ(copy.vertexCount, 3);
  // A mesh built from a vertex list has one record more than its count; the copy has no such
  // spare.
  EXPECT_EQ(copy.vertices.size(), 3u);  // exactly the count in a copy
  EXPECT_EQ(copy.faces.size(), 1u);
  EXPECT_EQ(copy.faceMaterials.size(), 1u);
  // The copy takes the corners as held, already reversed from the file's 0, 1, 2.
  EXPECT_EQ(copy.faces[0].corners[0], 2);
  // Copied with the first node's pivot already applied.
  EXPECT_DOUBLE_EQ(copy.vertices[0].local[0], 0);
  EXPECT_DOUBLE_EQ(copy.vertices[0].local[1], 0);
}

TEST_F(ReaderTest, PivotMovesOnlyAnObjectNodesMesh) {
  Read(Animated(Meshes({"Box", "Cam"}), Node(id::kObjectNode, "Box").child(Pivot(1, 2, 3)),
                Node(id::kCameraNode, "Cam").child(Pivot(1, 2, 3))));
  // File vertex (1, 2, 3) is held as (1, 3, 2); the pivot in the store's axes is (1, 3, 2).
  const double* moved = Object(0).vertices[0].local;
  // The pivot is subtracted after both sides are in the store's axes, so (1, 3, 2) minus (1, 3, 2)
  // leaves zero.
  EXPECT_DOUBLE_EQ(moved[0], 0);
  EXPECT_DOUBLE_EQ(moved[1], 0);
  EXPECT_DOUBLE_EQ(moved[2], 0);
  // Cam is a mesh with the same vertices and the same pivot, but a camera node names it, so it is
  // neither moved nor claimed.
  EXPECT_DOUBLE_EQ(Object(1).vertices[0].local[1], 3);
  EXPECT_EQ(Object(1).claimed, 0);
}

TEST_F(ReaderTest, CameraAndTargetNodesFillTheirTracks) {
  const std::vector<Key> one = {{.frame = 0, .data = {1, 2, 3}}};
  Read(Animated(Meshes({"Box"}),
                Node(id::kCameraNode, "Box")
                    .child(Track(id::kPositionKeys, one))
                    .child(Track(id::kFovTrack, {{.frame = 0, .data = {45}}}))
                    .child(Track(id::kRollTrack, {{.frame = 0, .data = {-2}}})),
                Node(id::kCameraTargetNode, "Box").child(Track(id::kPositionKeys, one))));
  ASSERT_EQ(store.trackNodeCount, 2);
  // A mesh called Box exists, yet a camera node does not take it.
  EXPECT_EQ(store.trackNodes[0].object, -1);
  EXPECT_EQ(store.trackNodes[0].kind, kNodeCamera);
  EXPECT_EQ(TrackOf(store.positionTracks, 0).keyCount, 1);
  EXPECT_EQ(TrackOf(store.targetTracks, 0).keyCount, 0);
  EXPECT_EQ(TrackOf(store.positionTracks, 1).keyCount, 0);
  // The target's keys are filed under the target's own node index 1, not under the camera's index
  // 0.
  EXPECT_EQ(TrackOf(store.targetTracks, 1).keyCount, 1);
  const TrackKey& fov = *TrackOf(store.fovTracks, 0).firstKey;
  EXPECT_FLOAT_EQ(fov.scalar, 45);
  // A single-number key is held twice, as the scalar and in value slot 1, with slot 0 left out as
  // for positions.
  EXPECT_FLOAT_EQ(fov.value[1], 45);
  EXPECT_FLOAT_EQ(TrackOf(store.rollTracks, 0).firstKey->scalar, -2);
  EXPECT_EQ(Object(0).claimed, 0);
}

TEST_F(ReaderTest, MorphKeysMarkBaseAndTargets) {
  Read(Animated(Meshes({"Face", "Smile", "Frown"}),
                Node(id::kObjectNode, "Face")
                    .child(Track(id::kMorphKeys, {{.frame = 0, .target = "Face"},
                                                  {.frame = 10, .target = "Smile"},
                                                  {.frame = 20, .target = "Nobody"}}))));
  // Face is the node's own mesh and stays the base even though the first key names it as a morph
  // shape. Frown is named by no key and stays ordinary.
  EXPECT_EQ(Object(0).morphRole, kMorphBase);
  EXPECT_EQ(Object(1).morphRole, kMorphTarget);
  EXPECT_EQ(Object(2).morphRole, kMorphOrdinary);
  const KeyTrack& track = TrackOf(store.morphTracks, 0);
  ASSERT_EQ(track.keyCount, 3);
  EXPECT_EQ(track.firstKey->morphObject, 0);
  EXPECT_EQ(track.firstKey->next->morphObject, 1);
  // A key whose name matches no mesh stays in the chain and counts towards the three keys; it just
  // refers to no object.
  EXPECT_EQ(track.lastKey->morphObject, kNoObject);
}

// Two separate reasons give -1: the first node's name fits no mesh, and the second is a light
// node, which takes no mesh even though Box exists.
TEST_F(ReaderTest, NodeNamingNoMeshHasNoObject) {
  Read(Animated(Meshes({"Box"}), Node(id::kObjectNode, "$$$DUMMY"),
                Node(id::kOmniLightNode, "Box")));
  EXPECT_EQ(store.trackNodes[0].object, -1);
  EXPECT_EQ(store.trackNodes[1].object, -1);
  EXPECT_EQ(Object(0).claimed, 0);
}

TEST_F(ReaderTest, HideKeysToggleFrames) {
  Read(Animated(
      Meshes({"Box"}),
      Node(id::kObjectNode, "Box").child(Track(id::kHideKeys, {{.frame = 10}, {.frame = 65556}}))));
  const KeyTrack& track = TrackOf(store.hideTracks, 0);
  ASSERT_EQ(track.keyCount, 2);
  EXPECT_EQ(track.firstKey->frame, 10);
  // Frame numbers keep their low 16 bits here too: 65556 - 65536 = 20.
  EXPECT_EQ(track.lastKey->frame, 20);
}

// These chunks have no node to belong to, and they must not be saved up for the node that follows.
// That node gets index 0, so keys filed early under 0 would show up in its tracks.
TEST_F(ReaderTest, TrackChunksBeforeTheFirstNodeAreDropped) {
  const std::vector<Key> one = {{.frame = 0, .data = {1, 2, 3}}};
  Read(Animated(Meshes({"Box"}), Track(id::kPositionKeys, one), Pivot(1, 1, 1),
                Track(id::kMorphKeys, {{.frame = 0, .target = "Box"}}),
                Track(id::kHideKeys, {{.frame = 0}}), Node(id::kObjectNode, "Box")));
  EXPECT_EQ(store.trackNodeCount, 1);
  EXPECT_EQ(TrackOf(store.positionTracks, 0).keyCount, 0);
  EXPECT_EQ(TrackOf(store.hideTracks, 0).keyCount, 0);
  EXPECT_EQ(Object(0).morphRole, kMorphOrdinary);
  // Had the early pivot been applied, this coordinate would be 1 - 1 = 0.
  EXPECT_DOUBLE_EQ(Object(0).vertices[0].local[0], 1);
}

TEST_F(ReaderTest, KeyCountIsBoundByTheChunk) {
  // Claims 65535 keys and holds two; a count in the high half is dropped.
  Chunk positions =
      Track(id::kPositionKeys, {{.frame = 0, .data = {1, 2, 3}}, {.frame = 1, .data = {4, 5, 6}}});
  Bytes bytes = positions.bytes();
  // The 6 skips the chunk's id and length, and the key count starts 10 bytes into the data.
  // Patching finished bytes leaves the chunk length true, so the count and the length disagree:
  // the count's low half says 65535 while the data ends after two keys.
  bytes[6 + 10] = 0xFF;
  bytes[6 + 11] = 0xFF;
  bytes[6 + 12] = 0x01;  // high half
  Read(Animated(Meshes({"Box"}), Node(id::kObjectNode, "Box").raw(bytes)));
  EXPECT_EQ(TrackOf(store.positionTracks, 0).keyCount, 2);
}

// The frame range outlives both a release and a read without a keyframer. The first frame 5 comes
// from the first file, while the last frame is the 1 set by hand in between, so the second read
// must write neither.
TEST_F(ReaderTest, FramesOfAnEarlierReadStayWithoutAFramesChunk) {
  Read(Chunk(id::kMain).child(Container(id::kKeyframer, Frames(5, 60))));
  store.Release();
  store.lastFrame = 1;  // the dialog's frame choice
  Read(Chunk(id::kMain).child(Meshes({"Box"})));
  EXPECT_EQ(store.firstFrame, 5u);
  EXPECT_EQ(store.lastFrame, 1u);
}

}  // namespace
