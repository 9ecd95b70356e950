/*
 * Decodes an animation's channels once and evaluates them at any time. PrepareAnimation reads key
 * times and values through ReadNumbers and checks that they fit together; SampleChannel relies on
 * those checks and repeats none of them; ApplyAnimation writes the samples into the node poses.
 * Prepared channels hold their own numbers, so sampling does not go back to the document.
 */
#include "converter/gltf/gltf_animation.h"

#include <algorithm>
#include <string>

#include "converter/gltf/gltf_accessors.h"
#include "converter/gltf/gltf_json.h"
#include "converter/gltf/gltf_transform.h"

using common::Status;

namespace converter::gltf {

namespace {

// The first primitive speaks for the mesh, because the JSON reader refuses a mesh whose primitives
// differ in target count.
std::size_t TargetCount(const Document& document, std::size_t node) {
  const std::optional<std::size_t> mesh = document.nodes[node].mesh;
  if (!mesh || document.meshes[*mesh].primitives.empty()) return 0;
  return document.meshes[*mesh].primitives.front().targets.size();
}

// Value k of a channel: for CUBICSPLINE the middle of (in-tangent, value,
// out-tangent), part 0, 1 or 2.
const double* KeyPart(const Channel& channel, std::size_t key, std::size_t part) {
  const std::size_t parts = channel.interpolation == Interpolation::CubicSpline ? 3 : 1;
  // A CUBICSPLINE key takes three slots of width numbers: for a rotation, the value of key 2 is
  // slot 2 * 3 + 1 = 7 and starts at number 28. Other interpolations have one slot per key and
  // ignore part.
  const std::size_t slot = parts == 3 ? key * 3 + part : key;
  return channel.values.data() + slot * channel.width;
}

constexpr std::size_t kInTangent = 0, kValue = 1, kOutTangent = 2;

}  // namespace

Status PrepareAnimation(const Document& document, std::size_t index, PreparedAnimation& animation) {
  animation = PreparedAnimation{};
  const Animation& source = document.animations[index];
  const std::string path = ElementPath("animations", index);
  for (std::size_t c = 0; c < source.channels.size(); ++c) {
    const AnimationChannel& record = source.channels[c];
    const AnimationSampler& sampler = source.samplers[record.sampler];
    const std::string channelPath = ElementPath(path + ".channels", c);
    Channel channel;
    channel.node = record.node;
    channel.path = record.path;
    channel.interpolation = sampler.interpolation;
    int components = 1;
    switch (record.path) {
      case TargetPath::Translation:
      case TargetPath::Scale:
        channel.width = 3;
        components = 3;
        break;
      case TargetPath::Rotation:
        channel.width = 4;
        components = 4;
        break;
      // components stays 1: weights come from a SCALAR accessor with one element for each target
      // of each key. Two targets and 5 linear keys take 10 elements, with CUBICSPLINE 30.
      case TargetPath::Weights:
        channel.width = TargetCount(document, record.node);
        break;
    }
    // Tested before the accessors are read, so a dropped channel uses up none of the decoding
    // limit and its data is not checked.
    if (channel.width == 0) continue;
    if (record.path != TargetPath::Weights && document.nodes[record.node].matrix) {
      return Status::Error(channelPath + " animates " + ElementPath("nodes", record.node) +
                           ", which is given by a matrix");
    }
    KS_TRY(ReadNumbers(document, sampler.input, 1, channel.times));
    KS_TRY(ReadNumbers(document, sampler.output, components, channel.values));
    for (std::size_t k = 0; k < channel.times.size(); ++k) {
      if (channel.times[k] < 0.0 || (k > 0 && channel.times[k] < channel.times[k - 1])) {
        return Status::Error(ElementPath("accessors", sampler.input) + ": key time " +
                             std::to_string(k) + " is negative or before the one it follows");
      }
    }
    const std::size_t parts = channel.interpolation == Interpolation::CubicSpline ? 3 : 1;
    if (channel.values.size() != channel.times.size() * parts * channel.width) {
      return Status::Error(
          channelPath + ": its output " + ElementPath("accessors", sampler.output) + " holds " +
          std::to_string(channel.values.size() / static_cast<std::size_t>(components)) +
          " elements for " + std::to_string(channel.times.size()) + " keys");
    }
    // The times do not go back, so the last is the largest; there is one, since accessors of count
    // 0 are refused when the JSON is read.
    animation.duration = std::max(animation.duration, channel.times.back());
    animation.channels.push_back(std::move(channel));
  }
  return Status::Ok();
}

void SampleChannel(const Channel& channel, double t, double* out) {
  const std::size_t width = channel.width;
  const std::vector<double>& times = channel.times;
  const std::size_t last = times.size() - 1;
  const auto copy = [&](std::size_t key) {
    std::copy_n(KeyPart(channel, key, kValue), width, out);
  };
  // Handling both ends here leaves a t strictly between the first and last key time, so k and k +
  // 1 below are valid keys.
  if (t <= times.front()) {
    copy(0);
  } else if (t >= times.back()) {
    copy(last);
  } else {
    // The last key at or before t; the next one is after t.
    const std::size_t k =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) -
        1;
    // Not zero even where keys share a time: for times 0, 1, 1, 2 and t = 1, upper_bound gives 3,
    // so k is 2 and span is 1.
    const double span = times[k + 1] - times[k];
    const double u = (t - times[k]) / span;
    const double* a = KeyPart(channel, k, kValue);
    const double* b = KeyPart(channel, k + 1, kValue);
    switch (channel.interpolation) {
      case Interpolation::Step:
        copy(k);
        break;
      case Interpolation::Linear:
        if (channel.path == TargetPath::Rotation) {
          QuatSlerpShortestArc(a, b, u, out);
        } else {
          for (std::size_t i = 0; i < width; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
        }
        break;
      case Interpolation::CubicSpline: {
        // The curve leaves key k by its out-tangent and enters key k + 1 by its in-tangent.
        // Tangents are per unit of time while u runs from 0 to 1, hence the factor span. At u =
        // 0.5 the weights h00, h10, h01 and h11 are 0.5, 0.125, 0.5 and -0.125.
        const double* outTangent = KeyPart(channel, k, kOutTangent);
        const double* inTangent = KeyPart(channel, k + 1, kInTangent);
        const double u2 = u * u, u3 = u2 * u;
        const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
        const double h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
        for (std::size_t i = 0; i < width; ++i) {
          out[i] = h00 * a[i] + h10 * span * outTangent[i] + h01 * b[i] + h11 * span * inTangent[i];
        }
        break;
      }
    }
  }
  // Needed for copied keys too, as PrepareAnimation keeps the file's quaternions as they are; a
  // cubic blend does not keep unit length in general.
  if (channel.path == TargetPath::Rotation) QuatNormalise(out);
}

// poses must have an entry for every node that a channel names. Values that no channel targets are
// left as they are, and of two channels for the same one, the later wins.
void ApplyAnimation(const PreparedAnimation& animation, double t, std::vector<NodePose>& poses) {
  for (const Channel& channel : animation.channels) {
    NodePose& pose = poses[channel.node];
    switch (channel.path) {
      case TargetPath::Translation:
        SampleChannel(channel, t, pose.translation);
        break;
      case TargetPath::Rotation:
        SampleChannel(channel, t, pose.rotation);
        break;
      case TargetPath::Scale:
        SampleChannel(channel, t, pose.scale);
        break;
      case TargetPath::Weights:
        pose.weights.resize(channel.width);
        SampleChannel(channel, t, pose.weights.data());
        break;
    }
  }
}

}  // namespace converter::gltf
