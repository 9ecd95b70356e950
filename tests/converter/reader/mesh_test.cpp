/*
 * Reads object blocks with vertex, face, mapping and matrix chunks and checks how the meshes are
 * held. Vertices come back with y and z exchanged and faces with their corners reversed; the
 * matrix then turns the vertices already present into local axes. Order within a block therefore
 * matters: mappings or a matrix ahead of the vertex list have nothing to act on. Light and camera
 * blocks take an object slot and hand it back, which the block numbers in the console text make
 * visible.
 */
#include <cmath>

#include "tests/converter/reader/read_fixture.h"

using namespace chunkbuild;

namespace {

const std::vector<Vec3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Tri> kOneFace = {{0, 1, 2}};

// The expected values are in the store's axes, so a file vertex (x, y, z) is passed as x, z, y.
void ExpectLocal(const SceneVertex& vertex, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(vertex.local[0], x);
  EXPECT_DOUBLE_EQ(vertex.local[1], y);
  EXPECT_DOUBLE_EQ(vertex.local[2], z);
}

TEST_F(ReaderTest, MeshIsHeldWithExchangedAxesAndReversedFaces) {
  // The three zero vertices are there so that faces using indices 3 to 5 refer to existing
  // vertices.
  const std::vector<Vec3> vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9},
                                      {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  // The first face carries an extra value of 7, which must not reach the held face: its flags are
  // expected to be 0.
  const std::vector<Tri> faces = {{0, 1, 2, 7}, {2, 1, 3}, {3, 4, 5}};
  const std::string out = Read(Scene(
      Material("Red"), ObjectBlock("Box01").child(
                           Chunk(id::kTriMesh)
                               .child(VertexList(vertices))
                               .child(FaceList(faces).child(FaceMaterial("Red", {0, 1, 2}))))));
  EXPECT_EQ(out, "\n\n\n    Reading Material block: Red\nReading Object Block(0) Box01\n");
  ASSERT_EQ(store.objectCount, 1);
  const SceneObject& box = Object(0);
  EXPECT_STREQ(box.name, "Box01");
  EXPECT_EQ(box.claimed, 0);
  EXPECT_EQ(box.morphRole, kMorphOrdinary);
  ASSERT_EQ(box.vertexCount, 6);
  // One record more than the count is allocated, here 6 + 1; the faces follow the same pattern
  // with 3 + 1.
  EXPECT_EQ(box.vertices.size(), 7u);
  ExpectLocal(box.vertices[0], 1, 3, 2);
  ExpectLocal(box.vertices[2], 7, 9, 8);
  ASSERT_EQ(box.faceCount, 3u);
  EXPECT_EQ(box.faces.size(), 4u);
  // Reversing turns the file's 0, 1, 2 into 2, 1, 0. The fourth corner is 0xFFFF because a face
  // has three.
  const std::uint16_t corners[3][4] = {{2, 1, 0, 0xFFFF}, {3, 1, 2, 0xFFFF}, {5, 4, 3, 0xFFFF}};
  for (int f = 0; f < 3; ++f) {
    const SceneFace& face = box.faces[f];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(face.corners[c], corners[f][c]) << f << "," << c;
    EXPECT_EQ(face.cornerCount, 3);
    EXPECT_EQ(face.transparency, 100);
    EXPECT_EQ(face.flags, 0);
    EXPECT_EQ(face.frame, 0);
    EXPECT_EQ(face.textureNumber, -1);
    EXPECT_EQ(face.lightmapPage, -1);
    // The Face material chunk names an existing material, yet faces keep none.
    EXPECT_EQ(box.faceMaterials[f], -1);
  }
}

TEST_F(ReaderTest, EmptyVertexListKeepsOneRecord) {
  Read(Scene(MeshObject("Empty", {}, {})));
  EXPECT_EQ(Object(0).vertexCount, 0);
  // The spare record exists even for a count of zero: 0 + 1 = 1.
  EXPECT_EQ(Object(0).vertices.size(), 1u);
  EXPECT_EQ(Object(0).faceCount, 0u);
}

TEST_F(ReaderTest, FaceIndicesPastTheVerticesArePassedOn) {
  Read(Scene(MeshObject("Box01", kTriangle, {{0, 1, 900}})));
  // The index 900 was last in the file and so comes first here. It is held as it is, although the
  // mesh has three vertices.
  EXPECT_EQ(Object(0).faces[0].corners[0], 900);
}

TEST_F(ReaderTest, ListsKeepOnlyTheEntriesTheirChunkHolds) {
  // Counts of 1000 vertices and 500 faces with two of each present.
  Chunk vertices = Chunk(id::kVertexList).u16(1000).floats({1, 2, 3, 4, 5, 6});
  // A face takes four 16-bit values, three corners and one more, so two complete faces follow the
  // false count of 500.
  Chunk faces = Chunk(id::kFaceList).u16(500).u16(0).u16(1).u16(0).u16(0);
  faces.u16(1).u16(0).u16(1).u16(0);
  Read(Scene(ObjectBlock("Cut").child(Chunk(id::kTriMesh).child(vertices).child(faces))));
  EXPECT_EQ(Object(0).vertexCount, 2);
  ExpectLocal(Object(0).vertices[1], 4, 6, 5);
  EXPECT_EQ(Object(0).faceCount, 2u);
}

TEST_F(ReaderTest, MappingListWritesOnlyIntoTheVertexArray) {
  const Chunk mappings = MappingList({{0.5f, 0.25f}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  Read(Scene(ObjectBlock("Before").child(Chunk(id::kTriMesh).child(mappings)),
             ObjectBlock("Longer").child(
                 Chunk(id::kTriMesh).child(VertexList(kTriangle)).child(mappings))));
  // The mappings came without a vertex list, so they are dropped and create no vertices of their
  // own.
  EXPECT_TRUE(Object(0).vertices.empty());
  const SceneObject& longer = Object(1);
  // Three vertices and the spare give four records, so four of the six mappings are taken and the
  // last two are dropped.
  ASSERT_EQ(longer.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(longer.vertices[0].u, 0.5f);
  EXPECT_FLOAT_EQ(longer.vertices[0].v, 0.25f);
  EXPECT_FLOAT_EQ(longer.vertices[3].u, 3.0f);  // the spare record takes one more
}

TEST_F(ReaderTest, LongObjectNameIsCutToItsField) {
  const std::string name(40, 'n');
  const std::string out = Read(Scene(ObjectBlock(name)));
  EXPECT_EQ(std::string(Object(0).name), name.substr(0, 21));
  // The console line shows the name after it has been cut to 21 characters.
  EXPECT_EQ(out, "\n\n\nReading Object Block(0) " + name.substr(0, 21) + "\n");
}

TEST_F(ReaderTest, MatrixCorrectsTheVerticesIntoLocalAxes) {
  struct Case {
    const char* what;
    Vec3 axes[3];
    Vec3 origin;
    Vec3 vertex;
    double local[3];
  } cases[] = {
      {"identity axes with an origin",
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {1, 2, 3},
       {5, 7, 11},
       {5 - 1, 11 - 3, 7 - 2}},
      {"a zero axis only subtracts the origin",
       {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}},
       {1, 2, 3},
       {5, 7, 11},
       {4, 8, 5}},
      {"a scaled axis", {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, {4, 1, 1}, {2, 1, 1}},
      // File axes x' = file y, y' = -file x: in the store's axes the vertex turns back.
      {"a turned frame", {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      // Turned, stretched and moved: the origin (1, 3, 2) in the store's axes comes off
      // the vertex (5, 11, 7) first, giving (4, 8, 5); the axes in the store's axes are
      // the rows (0 0 2 / 0 1 0 / -1 0 0), each divided by its squared length.
      {"turned and stretched axes with an origin",
       {{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}},
       {1, 2, 3},
       {5, 7, 11},
       {0.5 * 5, 8, -4}},
  };
  // An exact coordinate is the offset from the origin times an axis, divided by the axis's squared
  // length. For the scaled axis (2, 0, 0) and vertex x = 4 that is 8 / 4 = 2. In the last case (4,
  // 8, 5) with the row (0, 0, 2) gives 10 / 4 = 2.5. If an axis is zero, the division is skipped
  // for the whole matrix and just the origin comes off.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read(Scene(
        ObjectBlock("M").child(Chunk(id::kTriMesh)
                                   .child(VertexList({c.vertex}))
                                   .child(LocalAxes(c.axes[0], c.axes[1], c.axes[2], c.origin)))));
    ExpectLocal(Object(0).vertices[0], c.local[0], c.local[1], c.local[2]);
    store.Release();
  }
}

TEST_F(ReaderTest, MatrixBeforeTheVertexListChangesNothing) {
  Read(
      Scene(ObjectBlock("M").child(Chunk(id::kTriMesh)
                                       .child(LocalAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}))
                                       .child(VertexList({{5, 7, 11}})))));
  // Just the axis exchange shows. The matrix acts on the vertices present when it is read and is
  // not kept for a later list.
  ExpectLocal(Object(0).vertices[0], 5, 11, 7);
}

TEST_F(ReaderTest, LightAndCameraBlocksGiveTheirSlotToTheNextObject) {
  const Chunk light = Chunk(id::kLight).floats({1, 2, 3}).child(Chunk(0x4610).floats({0, 0, 0}));
  Chunk camera(id::kCamera);
  for (int i = 0; i < 8; ++i) camera.f32(0);
  const std::string out =
      Read(Scene(MeshObject("A", kTriangle, kOneFace), ObjectBlock("Lamp").child(light),
                 ObjectBlock("Cam").child(camera), MeshObject("B", kTriangle, kOneFace)));
  // Lamp, Cam and B are all announced as number 1, because each of the first two gives its slot
  // back before the next block begins.
  EXPECT_EQ(out,
            "\n\n\nReading Object Block(0) A\nReading Object Block(1) Lamp\n"
            "Reading Object Block(1) Cam\nReading Object Block(1) B\n");
  ASSERT_EQ(store.objectCount, 2);
  EXPECT_STREQ(Object(1).name, "B");
}

// The light holds two of its three floats, and a light that cannot be read in full does not give
// its slot back.
TEST_F(ReaderTest, LightReadShortKeepsTheObject) {
  Read(Scene(ObjectBlock("Lamp").child(Chunk(id::kLight).floats({1, 2}))));
  EXPECT_EQ(store.objectCount, 1);
}

TEST_F(ReaderTest, ChunksOutsideAnObjectTouchNoObject) {
  Chunk camera(id::kCamera);
  for (int i = 0; i < 8; ++i) camera.f32(0);
  // Mesh chunks with no object before them are dropped too.
  Read(Scene(Chunk(id::kLight).floats({1, 2, 3}), camera, VertexList(kTriangle), FaceList(kOneFace),
             MappingList({{1, 1}}), MeshObject("A", kTriangle, kOneFace)));
  // A light or camera outside an object must not lower the count, or A would not land in slot 0.
  ASSERT_EQ(store.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "A");
}

}  // namespace
