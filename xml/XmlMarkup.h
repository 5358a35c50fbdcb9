// Markup written from plain text: escaped data, CDATA sections and the
// element names that read back as written.
#pragma once

#include <string>

// Data escaped as markup; flags: EDIT_ESCAPE_QUOTES, EDIT_KEEP_REFS.
std::string EncodeEntities(const char* text, int flags);
// The text in one or more CDATA sections ("]]>" split across two).
std::string MakeCdataSection(const char* text);
// Whether an element written under `name` reads back as one element of
// exactly that name: every name of the usual form, and any other that a
// parse of the element written with it gives back unchanged.
bool ElementNameReadsBack(const char* name);
