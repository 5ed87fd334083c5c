/*
 * Sums decoded Vorbis streams into one interleaved stereo float buffer. add takes ownership of a
 * stream and returns a nonzero handle. play, isActive and remove find channels by that handle;
 * stopAll and removeAll act on every channel. render zeroes the output, mixes each playing channel
 * through mixChannel, then applies gain_ and clamps. scratch_ is one buffer shared by all
 * channels, so channels are mixed one at a time.
 */
#include "platform/audio/mixer.h"

#include "platform/audio/result.h"

#include <algorithm>

namespace vm::audio {

namespace {
// Frames per mixing chunk. scratch_ holds this many stereo frames at two floats each, so each
// stream read is capped at this size.
constexpr int kScratchFrames = 4096;
}

Mixer::Mixer() : scratch_(static_cast<std::size_t>(kScratchFrames) * 2) {}

// Returns 0 for a null stream. Otherwise the new channel starts stopped and not looping until play
// is called.
StreamHandle Mixer::add(std::unique_ptr<VorbisMemoryStream> stream) {
    if (!stream) return 0;
    const StreamHandle handle = nextHandle_;
    // Handles are never reused while the library lives, so a stale one cannot reach a new stream.
    nextHandle_ = nextHandle_ == UINT32_MAX ? 1 : nextHandle_ + 1;
    channels_.push_back(Channel{handle, std::move(stream), false, false});
    return handle;
}

// Linear search over channels in add order. Handle 0 matches nothing.
Mixer::Channel* Mixer::find(StreamHandle handle) noexcept {
    for (Channel& c : channels_) {
        if (c.handle == handle && handle != 0) return &c;
    }
    return nullptr;
}

const Mixer::Channel* Mixer::find(StreamHandle handle) const noexcept { return const_cast<Mixer*>(this)->find(handle); }

// Starts or resumes a channel and sets its loop flag. With flush it first rewinds to the first
// sample and reports kErrFormat if that fails. Without flush it continues from where it stopped.
// An unknown handle gives kErrHandle.
int Mixer::play(StreamHandle handle, bool flush, bool loop) noexcept {
    Channel* c = find(handle);
    if (c == nullptr) return kErrHandle;
    if (flush && c->stream->rewind() != kOk) return kErrFormat;
    c->playing = true;
    c->loop = loop;
    return kOk;
}

bool Mixer::isActive(StreamHandle handle) const noexcept {
    const Channel* c = find(handle);
    return c != nullptr && c->playing;
}

// Erasing destroys the channel's stream. Other handles stay valid because lookup goes by handle,
// not by position.
int Mixer::remove(StreamHandle handle) noexcept {
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [&](const Channel& c) { return c.handle == handle && handle != 0; });
    if (it == channels_.end()) return kErrHandle;
    channels_.erase(it);
    return kOk;
}

// Streams and their read positions are kept, so a later play without flush resumes where each
// stopped.
void Mixer::stopAll() noexcept {
    for (Channel& c : channels_) c.playing = false;
}

void Mixer::removeAll() noexcept { channels_.clear(); }

// Adds up to frames stereo frames from one channel into out, reading in chunks of at most
// kScratchFrames. It stops early and clears playing at the end of a non-looping stream or on a
// read error; the rest of out keeps what other channels wrote. Example: 1024 frames wanted with
// 300 left reads 300, then gets 0, rewinds, and reads the remaining 724.
void Mixer::mixChannel(Channel& channel, float* out, int frames) noexcept {
    int done = 0;
    // Starts true so the first end of data in a call may rewind. Each rewind sets it false, and
    // any data sets it true again.
    bool producedSinceRewind = true;
    while (done < frames && channel.playing) {
        const long want = std::min(frames - done, kScratchFrames);
        const long got = channel.stream->read(scratch_.data(), want);
        if (got > 0) {
            const float* src = scratch_.data();
            float* dst = out + static_cast<std::ptrdiff_t>(done) * 2;
            for (long i = 0; i < got * 2; ++i) dst[i] += src[i];
            done += static_cast<int>(got);
            producedSinceRewind = true;
            continue;
        }
        // End of the data (or damage). A loop goes on with the first sample in the same buffer, so
        // the wrap has no gap; a loop that gives nothing after a wrap would spin, so it ends.
        if (got < 0 || !channel.loop || !producedSinceRewind || channel.stream->rewind() != kOk) {
            channel.playing = false;
            break;
        }
        producedSinceRewind = false;
    }
}

// out holds frames interleaved stereo floats. It is zeroed, summed, scaled by gain_ and clamped to
// -1..1. Two channels at 0.8 with gain 1 give 1.6, which clamps to 1.0.
void Mixer::render(float* out, int frames) noexcept {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    for (Channel& c : channels_) {
        if (c.playing) mixChannel(c, out, frames);
    }
    const float gain = gain_;
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i] * gain, -1.0f, 1.0f);
}

}  // namespace vm::audio
