/*
 * Gives names to 16-bit chunk ids as compile-time constants and holds no logic. Each constant has
 * a row in the ChunkTable, where FindChunk looks up the id read from a chunk header. What the
 * walker then does follows from the row's handler, not from the group the id stands in here: a row
 * with a handler is called, a row without one is walked as a container. A new id therefore needs a
 * table row as well, or the walker passes over its chunk as unknown.
 */
#pragma once

// The ids of every .3ds chunk the reader knows, named once for the chunk table,
// the chunk handlers, the scene store's node kinds and the chunk builder of the
// tools and tests. Grouped as the chunk table lists them.

#include <cstdint>

namespace converter {

namespace chunk_id {

// Chunks whose handler acts.
constexpr std::uint16_t kRgbFloat = 0x0010;
// Found inside many containers, such as the diffuse and specular colors; the walker notes a
// container's id in the reader state before it walks the children.
constexpr std::uint16_t kRgbByte = 0x0011;
constexpr std::uint16_t kWord = 0x0030;
// Has a handler although it holds other chunks: in the .3ds format the object's name comes before
// them, so the payload does not begin with a chunk header.
constexpr std::uint16_t kObjectBlock = 0x4000;
constexpr std::uint16_t kVertexList = 0x4110;
// In the .3ds format the face records come first and chunks such as kFaceMaterial follow them
// inside this chunk.
constexpr std::uint16_t kFaceList = 0x4120;
constexpr std::uint16_t kFaceMaterial = 0x4130;
constexpr std::uint16_t kMappingsList = 0x4140;
constexpr std::uint16_t kMatrix = 0x4160;
constexpr std::uint16_t kLight = 0x4600;
constexpr std::uint16_t kCamera = 0x4700;
constexpr std::uint16_t kMaterialName = 0xA000;
// The five tints share the handler of kRgbByte: they carry their color bytes directly instead of
// in a child chunk.
constexpr std::uint16_t kBlackTint = 0xA360;
constexpr std::uint16_t kWhiteTint = 0xA362;
constexpr std::uint16_t kRedTint = 0xA364;
constexpr std::uint16_t kGreenTint = 0xA366;
constexpr std::uint16_t kBlueTint = 0xA368;
constexpr std::uint16_t kMapFilename = 0xA300;
constexpr std::uint16_t kFrames = 0xB008;
constexpr std::uint16_t kTrackObjName = 0xB010;
constexpr std::uint16_t kPivotPoint = 0xB013;
constexpr std::uint16_t kPositionKeys = 0xB020;
constexpr std::uint16_t kRotationKeys = 0xB021;
constexpr std::uint16_t kScaleKeys = 0xB022;
constexpr std::uint16_t kMorphKeys = 0xB026;
constexpr std::uint16_t kHideKeys = 0xB029;
// Out of numeric order, which does no harm: the lookup compares ids for equality and does not rely
// on sorting.
constexpr std::uint16_t kFovTrack = 0xB023;
constexpr std::uint16_t kRollTrack = 0xB024;

// Containers.
constexpr std::uint16_t kProject = 0xC23D;
constexpr std::uint16_t kMaterialLibrary = 0x3DAA;
constexpr std::uint16_t kShapeFile = 0x2D2D;
constexpr std::uint16_t kLoftFile = 0x2D3D;
// Both bytes are the letter M (0x4D). ReadScene tests for them before the walk, so the first chunk
// of an accepted file has this id.
constexpr std::uint16_t kMain = 0x4D4D;
constexpr std::uint16_t kObjectMesh = 0x3D3D;
constexpr std::uint16_t kBackgroundColor = 0x1200;
constexpr std::uint16_t kAmbientColor = 0x2100;  // of the scene
constexpr std::uint16_t kTriMesh = 0x4100;
// Once its children are walked, the walker gives up the current object.
constexpr std::uint16_t kHierarchy = 0x4F00;
constexpr std::uint16_t kMaterial = 0xAFFF;
// Shares its table label with kAmbientColor, so only the id tells the material's color from the
// scene's.
constexpr std::uint16_t kMaterialAmbientColor = 0xA010;
constexpr std::uint16_t kDiffuseColor = 0xA020;
constexpr std::uint16_t kSpecularColor = 0xA030;
constexpr std::uint16_t kShininess = 0xA040;
constexpr std::uint16_t kShininessStrength = 0xA041;
// The walker raises transparencyPending in the reader state before it walks this container's
// children.
constexpr std::uint16_t kTransparency = 0xA050;
constexpr std::uint16_t kTransparencyFalloff = 0xA052;
constexpr std::uint16_t kReflectionBlur = 0xA053;
constexpr std::uint16_t kSelfIllumination = 0xA084;
constexpr std::uint16_t kTextureMap = 0xA200;
constexpr std::uint16_t kSpecularMap = 0xA204;
constexpr std::uint16_t kOpacityMap = 0xA210;
constexpr std::uint16_t kTextureMap2 = 0xA33A;
constexpr std::uint16_t kShininessMap = 0xA33C;
constexpr std::uint16_t kSelfIlluminationMap = 0xA33D;
constexpr std::uint16_t kReflectionMap = 0xA220;
constexpr std::uint16_t kBumpMap = 0xA230;
constexpr std::uint16_t kTextureMask = 0xA33E;
constexpr std::uint16_t kSpecularMask = 0xA348;
constexpr std::uint16_t kOpacityMask = 0xA342;
constexpr std::uint16_t kTexture2Mask = 0xA340;
constexpr std::uint16_t kShininessMask = 0xA346;
constexpr std::uint16_t kSelfIlluminationMask = 0xA34A;
constexpr std::uint16_t kReflectionMask = 0xA34C;
constexpr std::uint16_t kBumpMask = 0xA344;
constexpr std::uint16_t kKeyframerData = 0xB000;
// Keyframer node containers; their id is the kind of the node.
constexpr std::uint16_t kAmbientKey = 0xB001;
constexpr std::uint16_t kTrackInfo = 0xB002;  // an object's node
constexpr std::uint16_t kCameraTrack = 0xB003;
constexpr std::uint16_t kCameraTargetTrack = 0xB004;
constexpr std::uint16_t kPointlightTrack = 0xB005;
constexpr std::uint16_t kPointlightTargetTrack = 0xB006;
constexpr std::uint16_t kSpotlightTrack = 0xB007;

// Chunks recognised and stepped over.
constexpr std::uint16_t kVertexFlagList = 0x4111;
constexpr std::uint16_t kMeshColor = 0x4165;
constexpr std::uint16_t kTextureInfo = 0x4170;
constexpr std::uint16_t kSmoothings = 0x4150;
constexpr std::uint16_t kLightRangeRadius1 = 0x4659;
constexpr std::uint16_t kLightRangeRadius2 = 0x465A;
constexpr std::uint16_t kLightMultiplier = 0x465B;
// Its handler reads nothing and the walker then seeks to the chunk's end, so chunks nested inside
// are not visited either.
constexpr std::uint16_t kSpotlight = 0x4610;
constexpr std::uint16_t kViewportInfo = 0x7001;
constexpr std::uint16_t kTwoSided = 0xA081;
constexpr std::uint16_t kTransparencyAdd = 0xA083;
constexpr std::uint16_t kWireFrameOn = 0xA085;
constexpr std::uint16_t kWireFrameThickness = 0xA087;
constexpr std::uint16_t kTransparencyFalloffIn = 0xA08A;
constexpr std::uint16_t kWireFrameThicknessUnit = 0xA08E;
constexpr std::uint16_t kSelfIlluminationFaceMap = 0xA088;
constexpr std::uint16_t kShininessSoften = 0xA08C;
constexpr std::uint16_t kShadingType = 0xA100;
constexpr std::uint16_t kTextureFlags = 0xA351;
constexpr std::uint16_t kTextureBlur = 0xA353;
constexpr std::uint16_t kUScale = 0xA354;
constexpr std::uint16_t kVScale = 0xA356;
constexpr std::uint16_t kUOffset = 0xA358;
constexpr std::uint16_t kVOffset = 0xA35A;
constexpr std::uint16_t kTextureRotationAngle = 0xA35C;
// Stepped over; posing finds a node's parent by its position in the node table.
constexpr std::uint16_t kObjectNumber = 0xB030;

}  // namespace chunk_id

}  // namespace converter
