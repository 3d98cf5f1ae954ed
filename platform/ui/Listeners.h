#pragma once
#include <utility>
#include <vector>

namespace zy {

// Runtime listeners of a control, called in the order added. A call runs the listeners there were
// when it began, as a copy of the list would, without making one (a copy allocates on every click):
// one added meanwhile waits for the next call; one removed meanwhile still runs this time and is
// dropped afterwards. Each function is moved out while it runs, so that no change to the list can
// destroy or move it mid-call; once alive() is false (the owner was destroyed) nothing more runs.
template <class Fn>
class ListenerList {
public:
    int add(Fn fn) {
        int id = nextId_++;
        entries_.push_back({id, std::move(fn), false});
        return id;
    }
    void remove(int id) {
        for (auto& e : entries_)
            if (e.id == id) e.removed = true;
        compact();
    }
    void clear() {
        for (auto& e : entries_) e.removed = true;
        compact();
    }

    template <class Alive, class... Args>
    void run(Alive&& alive, const Args&... args) {
        if (entries_.empty()) return;
        const size_t count = entries_.size();
        ++running_;
        for (size_t i = 0; i < count; ++i) {
            Fn fn = std::move(entries_[i].fn);
            entries_[i].fn = nullptr;
            if (fn) fn(args...);
            if (!alive()) return;  // the owner is gone, and this list with it
            entries_[i].fn = std::move(fn);
        }
        --running_;
        compact();
    }

private:
    struct Entry {
        int id;
        Fn fn;
        bool removed;
    };
    void compact() {
        if (running_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    }

    std::vector<Entry> entries_;
    int nextId_ = 1;
    int running_ = 0;
};

}  // namespace zy
