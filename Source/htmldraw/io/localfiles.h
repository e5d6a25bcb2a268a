// Local files as documents reach them: the folders relative names are
// joined to, and the checks every read of a name taken from a document
// passes, so that a device, a pipe, a directory or a name with an embedded
// NUL never blocks or misleads the main thread.
#pragma once

#include "base/ustring.h"
#include "htcanvas/canvastypes.h"

namespace ht {

// The folder of the running program, with a trailing "/".
String ProgramFolder();
// The folder part of a file name or URL, with its trailing "/".
String FolderOf(const String& FileName);
// An http: or https: address.
bool IsRemoteURL(StringView Url);
// The name is an existing regular file and holds no NUL.
bool IsReadableFile(const String& FileName);
// The whole regular file; empty for a blank name, anything else than a
// regular file, or any failure.
THtBytes ReadLocalFile(const String& FileName);
// The local file a relative or absolute reference of a document names:
// joined to the folder of CurrentFile (the program's without one); empty
// when the document itself is remote or the reference is an address.
String LocalFileFor(const String& CurrentFile, const String& Reference);

}  // namespace ht
