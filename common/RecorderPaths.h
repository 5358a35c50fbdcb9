// Paths of a recorder's files: numbered data files ("%08d.dat") and the record
// log ("reclog.bin") in one folder per disk. Folders are separated by '/'.
// Without a base folder the disk's folder is its drive letter text ('A' +
// disk, then ':'), kept as the first component of a relative path.
#pragma once

// base/NN/<file> with a base folder, else X:/<file>. size counts the buffer's
// bytes; the buffer is zeroed first. False (and nothing but zeros written)
// when the buffer is null, size is 0 or less, the path and its NUL do not fit,
// or, without a base folder, the disk has no drive letter (0 to 25).
bool RecorderFilePath(char* buffer, int size, int disk, const char* baseFolder, bool dataFile, int fileNumber);

// folder/<file>; disk is not used. False as above, and for a null folder.
bool RecorderFilePathIn(char* buffer, int size, int disk, bool dataFile, int fileNumber, const char* folder);
