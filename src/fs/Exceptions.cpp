/*
 * Turns an errno value into one of the class's causes, and a cause into the English sentence shown
 * to the user. The constructor has that sentence built once for the base class to keep, and stores
 * the cause, the system's error number and the file name beside it. It does not derive the cause
 * from osError, so code that holds an errno value passes it through CauseFromErrno first.
 */
#include "fs/Exceptions.h"

#include <cerrno>

// The base class is initialized before the members, so MessageFor still reads the whole name
// before the last initializer moves it away.
CFileException::CFileException(int cause, long osError, std::string fileName)
    : CException(MessageFor(cause, fileName)),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(std::move(fileName)) {}

int CFileException::CauseFromErrno(int err) {
  switch (err) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    // unlink() of a directory: the same "access denied" Windows gives when a
    // directory is deleted as a file.
    case EISDIR:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case EIO:
      return hardIO;
    case EBUSY:
    case ETXTBSY:
      return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the size a file may have here: no room for it either
      return diskFull;
    // An errno value not listed above, ENOMEM for one, ends here, and MessageFor words this cause
    // with its default text.
    default:
      return genericException;
  }
}

std::string CFileException::MessageFor(int cause, const std::string& fileName) {
  const char* text = nullptr;
  switch (cause) {
    case none: text = "No error occurred."; break;
    case fileNotFound: text = "%1 was not found."; break;
    case badPath: text = "%1 contains an invalid path."; break;
    case tooManyOpenFiles:
      text = "%1 could not be opened because there are too many open files.";
      break;
    case accessDenied: text = "Access to %1 was denied."; break;
    case invalidFile: text = "An invalid file handle was associated with %1."; break;
    case removeCurrentDir:
      text = "%1 could not be removed because it is the current directory.";
      break;
    case directoryFull:
      text = "%1 could not be created because the directory is full.";
      break;
    case badSeek: text = "Seek failed on %1"; break;
    case hardIO: text = "A hardware I/O error was reported while accessing %1."; break;
    case sharingViolation: text = "A sharing violation occurred while accessing %1."; break;
    case lockViolation: text = "A locking violation occurred while accessing %1."; break;
    case diskFull: text = "Disk full while accessing %1."; break;
    case endOfFile: text = "An attempt was made to access %1 past its end."; break;
    default: text = "An unknown error occurred while accessing %1."; break;
  }
  const std::string name = fileName.empty() ? std::string("an unnamed file") : fileName;
  std::string message;
  // Looking at p[1] is within bounds even on the last character, since the terminator follows it.
  // The inserted name is not scanned again, so a file name that itself contains %1 stays as it is.
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '1') {
      message += name;
      ++p;
    } else {
      message += *p;
    }
  }
  return message;
}
