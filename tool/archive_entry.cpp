// The archive and identifier libraries' entry points, bound on first use
// (tool/lazy_library.h): a start opens no archive and makes no identifier.
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <uuid/uuid.h>
#include "tool/lazy_library.h"

namespace {

// Puts the minizip and libuuid calls the program uses behind two library objects, one for each
// shared library, with one table row for each function. A row ties a function name to the object
// that supplies it, so minizip's reading and writing calls share one object. Callers keep
// minizip's own order: open the archive, open an entry, read or write it, close the entry, then
// close the archive.
tool::lazy_library minizip_library(OSTREL_SONAME_MINIZIP);
// Both functions bound through this object return void, so a caller gets no status from them.
// uuid_unparse_lower needs room for 37 chars in out: 36 of text and the ending null.
tool::lazy_library uuid_library(OSTREL_SONAME_UUID);

} // namespace

// The last list in a row repeats the parameter names in declaration order. The compiler cannot
// catch a swap of like types, such as method and level in unzOpenCurrentFile2, both int*.
LAZY_ENTRY(minizip_library, int, unzClose, (unzFile file), (file))
LAZY_ENTRY(minizip_library, int, unzCloseCurrentFile, (unzFile file), (file))
LAZY_ENTRY(minizip_library, int, unzGetCurrentFileInfo, (unzFile file, unz_file_info *pfile_info, char *szFileName, uLong fileNameBufferSize, void *extraField, uLong extraFieldBufferSize, char *szComment, uLong commentBufferSize), (file, pfile_info, szFileName, fileNameBufferSize, extraField, extraFieldBufferSize, szComment, commentBufferSize))
LAZY_ENTRY(minizip_library, int, unzGoToFirstFile, (unzFile file), (file))
LAZY_ENTRY(minizip_library, int, unzGoToNextFile, (unzFile file), (file))
LAZY_ENTRY(minizip_library, unzFile, unzOpen2, (const char *path, zlib_filefunc_def* pzlib_filefunc_def), (path, pzlib_filefunc_def))
LAZY_ENTRY(minizip_library, int, unzOpenCurrentFile, (unzFile file), (file))
LAZY_ENTRY(minizip_library, int, unzOpenCurrentFile2, (unzFile file, int* method, int* level, int raw), (file, method, level, raw))
LAZY_ENTRY(minizip_library, int, unzReadCurrentFile, (unzFile file, voidp buf, unsigned len), (file, buf, len))
LAZY_ENTRY(minizip_library, int, zipClose, (zipFile file, const char* global_comment), (file, global_comment))
LAZY_ENTRY(minizip_library, int, zipCloseFileInZip, (zipFile file), (file))
LAZY_ENTRY(minizip_library, zipFile, zipOpen2, (const char *pathname, int append, zipcharpc* globalcomment, zlib_filefunc_def* pzlib_filefunc_def), (pathname, append, globalcomment, pzlib_filefunc_def))
LAZY_ENTRY(minizip_library, int, zipOpenNewFileInZip, (zipFile file, const char* filename, const zip_fileinfo* zipfi, const void* extrafield_local, uInt size_extrafield_local, const void* extrafield_global, uInt size_extrafield_global, const char* comment, int method, int level), (file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global, size_extrafield_global, comment, method, level))
LAZY_ENTRY(minizip_library, int, zipWriteInFileInZip, (zipFile file, const void* buf, unsigned len), (file, buf, len))
LAZY_ENTRY(uuid_library, void, uuid_generate, (uuid_t out), (out))
LAZY_ENTRY(uuid_library, void, uuid_unparse_lower, (const uuid_t uu, char *out), (uu, out))
