/*
 * Keeps a folder read-only while the object lives: as root on Linux it sets the folder's immutable
 * flag through ioctl, otherwise it drops the write permission, and the destructor undoes the same
 * route only when the constructor succeeded.
 */
#include "ReadOnlyFolder.h"

#if defined(__linux__)
    #include <fcntl.h>
    #include <linux/fs.h>
    #include <sys/ioctl.h>
    #include <unistd.h>
#endif

namespace
{
bool isRoot()
{
#if defined(__linux__)
    return geteuid() == 0;
#else
    return false;
#endif
}

// Sets or clears the immutable flag of a folder; false when the file system or the process's
// capabilities do not allow it.
bool setImmutable ([[maybe_unused]] const juce::File& folder, [[maybe_unused]] bool immutable)
{
#if defined(__linux__)
    const int fd = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;

    int flags = 0;
    bool done = ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        // Only the immutable bit changes; every other flag just read is written back as it was.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close (fd);
    return done;
#else
    return false;
#endif
}
} // namespace

ReadOnlyFolder::ReadOnlyFolder (juce::File folderToProtect) : folder (std::move (folderToProtect))
{
    madeReadOnly = isRoot() ? setImmutable (folder, true) : folder.setReadOnly (true, false);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (! madeReadOnly)
        return;

    // The route is chosen again here, so it matches the constructor's only while the effective
    // user stays the same.
    if (isRoot())
        setImmutable (folder, false);
    else
        folder.setReadOnly (false, false);
}
