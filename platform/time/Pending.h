#pragma once

namespace zy {

// Something a timed routine can wait for, such as a download. The scheduler polls done() once per
// frame on the main thread; implementations that finish on another thread must make done() safe to
// call from the main thread.
class Pending {
public:
    virtual ~Pending() = default;
    virtual bool done() const = 0;
};

}  // namespace zy
