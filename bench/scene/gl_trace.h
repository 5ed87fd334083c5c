#pragma once
// A recording of the OpenGL calls the program makes, to be replayed as plain GL: the peer a frame of the
// device layer is measured against. The benchmark is linked with the GL entry points the device uses
// wrapped (-Wl,--wrap), so every such call goes through the recorder, which forwards it and, between
// start and stop, keeps it with copies of the data it points at. Replay makes the same calls on the same
// GL objects, so it must run on the context that recorded them while those objects live.

#include <cstddef>
#include <functional>
#include <vector>

namespace vm::bench {

class GlTrace {
public:
    static GlTrace& instance();
    void start();
    void stop();
    void replay() const;
    std::size_t calls() const { return calls_.size(); }
    std::size_t draws() const { return draws_; }
    std::size_t uploadedBytes() const { return uploaded_; }
    void addUpload(std::size_t bytes) { uploaded_ += bytes; }

    bool recording() const { return recording_; }
    void add(std::function<void()> call, bool draw) {
        calls_.push_back(std::move(call));
        draws_ += draw ? 1 : 0;
    }

private:
    std::vector<std::function<void()>> calls_;
    std::size_t draws_ = 0;
    std::size_t uploaded_ = 0;
    bool recording_ = false;
};

}  // namespace vm::bench
