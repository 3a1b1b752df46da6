// Two views of one folder through FUSE (bindfs), as two clients of one share
// see it: a file made through one is there in the other, but each view keeps
// its kernel locks to itself (bindfs forwards none), as sshfs, SMB mounted
// with nobrl and NFS mounted with local_lock do. Where /dev/fuse or bindfs
// cannot be had the views are not made, and why_not() says why.
#pragma once
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dorv::testing {

class TwoViews {
 public:
  // The shared folder and its two views in `base`; `options` go to bindfs.
  explicit TwoViews(const std::filesystem::path& base, const std::string& options = "") : base_(base) {
    namespace fs = std::filesystem;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_not_ = "/dev/fuse cannot be opened here";
      return;
    }
    if (std::system("command -v bindfs > /dev/null 2>&1") != 0) {
      why_not_ = "bindfs is not installed (scripts/setup.sh installs it)";
      return;
    }
    fs::remove_all(base_);
    for (const auto& d : {folder(), first(), second()}) fs::create_directories(d);
    const std::string o = options.empty() ? "" : " -o " + options;
    for (const auto& view : {first(), second()}) {
      if (std::system(("bindfs" + o + " '" + folder().string() + "' '" + view.string() + "' > /dev/null 2>&1").c_str()) !=
              0 ||
          !fuse_mounted(view)) {
        why_not_ = "bindfs cannot mount a view here";
        return;
      }
      mounted_ = view == first() ? 1 : 2;
    }
  }
  ~TwoViews() {
    for (const auto& view : {second(), first()})
      if (fuse_mounted(view))
        (void)std::system(("fusermount3 -u -z '" + view.string() + "' > /dev/null 2>&1 || fusermount -u -z '" +
                           view.string() + "' > /dev/null 2>&1 || umount -l '" + view.string() + "' > /dev/null 2>&1")
                              .c_str());
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  TwoViews(const TwoViews&) = delete;
  TwoViews& operator=(const TwoViews&) = delete;

  bool ready() const { return why_not_.empty() && mounted_ == 2; }
  const std::string& why_not() const { return why_not_; }
  std::filesystem::path folder() const { return base_ / "share"; }  // the folder itself, on its server
  std::filesystem::path first() const { return base_ / "client1"; }
  std::filesystem::path second() const { return base_ / "client2"; }

 private:
  static bool fuse_mounted(const std::filesystem::path& view) {
    struct statfs st {};
    return ::statfs(view.c_str(), &st) == 0 && static_cast<unsigned long>(st.f_type) == 0x65735546UL;
  }

  std::filesystem::path base_;
  std::string why_not_;
  int mounted_ = 0;
};

}  // namespace dorv::testing
