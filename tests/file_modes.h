#pragma once
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace zy {

// Root writes a file whatever its mode says. While this lives, the calling thread (the one that
// opens the files under test) works without the capabilities that override file modes, so that a
// read-only file is read-only for it as for any player. The destructor gives them back.
class FileModesHold {
public:
    FileModesHold() {
        if (::geteuid() != 0) return;
        header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FileModesHold() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    FileModesHold(const FileModesHold&) = delete;
    FileModesHold& operator=(const FileModesHold&) = delete;

    // Whether this thread may now write `path` (a file) or create files in it (a folder).
    static bool writable(const std::filesystem::path& path) {
        std::error_code ec;
        bool folder = std::filesystem::is_directory(path, ec);
        std::filesystem::path probe = folder ? path / ".write-probe" : path;
        int fd = ::open(probe.c_str(), folder ? O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC : O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
        if (folder) ::unlink(probe.c_str());
        return true;
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

}  // namespace zy
