// Replacing a file whole: finding the file a path names through its symbolic links, and
// writing the new one without a name until it is whole, so that no way the writer may end, not
// even SIGKILL or the kernel's OOM killer, leaves a partial file behind. Needs no GL context.
#pragma once

#include <sys/types.h>

#include <string>

// Opens a new file in `folder` for reading and writing, with no name (O_TMPFILE) and the
// permissions `mode` less the umask. Returns its descriptor, or -1 with errno set: EOPNOTSUPP
// when the file system has no unnamed files or /proc, through which it is named, is not there;
// the caller then writes under a temporary name instead. It goes away when its last
// descriptor is closed, unless it was named first.
int openUnnamedFile(const std::string& folder, mode_t mode);

// Gives the unnamed file open on `fd` the name `path`, which must not exist. Returns 0, or -1
// with errno set (EEXIST when the name is taken).
int nameUnnamedFile(int fd, const char* path);

// The folder that holds `path`: "." for a bare file name, "/" for a file at the root.
std::string folderOf(const std::string& path);
// The same as a prefix to put a name after: the folder with its slash, or "" for a bare name.
std::string folderPrefixOf(const std::string& path);

// The file that `path` names once the symbolic links of its last part are followed, so that
// a replacement replaces the link's target and the link stays; `path` itself when it is no
// link or names nothing. A relative link is read from the link's own folder. False with errno
// set when the links go round (ELOOP) or one cannot be read.
bool followLinks(const std::string& path, std::string& target);
