/*
 * Makes a folder and, as root, mounts a tmpfs over it until destruction.
 */
#include "tests/support/files/small_file_system.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <utility>

SmallFileSystem::SmallFileSystem(std::string at) : path(std::move(at)) {
  ::mkdir(path.c_str(), 0755);
  mounted = ::geteuid() == 0 && ::mount("kest", path.c_str(), "tmpfs", 0, "size=64k") == 0;
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  ::rmdir(path.c_str());  // the mount point, once empty
}

void SmallFileSystem::fill() const {
  std::ofstream filler(path + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  // Flushing sends each block to the kernel, so a full disk stops the next write; 64 blocks (256
  // KiB) bound the loop.
  for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
}
