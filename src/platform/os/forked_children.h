#pragma once
// What a child forked from this process keeps of ours. Libraries fork helpers behind our back (SDL
// shows its message boxes from a forked child, which then outlives a parent that exits):
// - the descriptor given to closeInForkedChildren is closed in every child, so no child holds the
//   single-instance lock;
// - a child forked inside a ChildrenEndWithUs scope is killed when this process ends, however it ends.

namespace vm::os {

// -1: none.
void closeInForkedChildren(int fd) noexcept;

class ChildrenEndWithUs {
public:
    ChildrenEndWithUs() noexcept;
    ~ChildrenEndWithUs();
    ChildrenEndWithUs(const ChildrenEndWithUs&) = delete;
    ChildrenEndWithUs& operator=(const ChildrenEndWithUs&) = delete;

private:
    bool previous_;
};

}  // namespace vm::os
