// The help project files that tie the topics together: one companion file
// per topic, the manifest, the table of contents, the help context headers
// and the content metadata. The texts are built here; the *_file functions
// write them, relative to the current directory.
#pragma once

#include <string>

#include "lumo/maml/category_map.h"

namespace lumo {

// The metadata element of a description's companion file, titled with the
// function text of a function and the name of a stand-alone topic.
std::string companion_text(const XArgs<XLOPER>& args);

// Every entry of every category, functions and stand-alone topics alike.
std::string manifest_text(const CategoryMap& cf_map);

// One node per category, carrying the identifier of the category's name,
// with the category's functions as its children.
std::string toc_text(const CategoryMap& cf_map);

// "IDH_<procedure without its first character>=html\\<identifier>.htm" per
// function.
std::string alias_text(const CategoryMap& cf_map);

// "#define IDH_<procedure without its first character> <topic id>" per function.
std::string map_text(const CategoryMap& cf_map);

// The metadata element with the fixed identifier and one entry per topic.
std::string content_metadata_text(const CategoryMap& cf_map);

// "xmlcomp\\<identifier>.cmp.xml".
void write_companion_file(const XArgs<XLOPER>& args);

// "manifest.xml", "toc.xml", "Alias.h", "Map.h" and
// "extractedfiles\\contentmetadata.xml", in that order.
void write_project_files(const CategoryMap& cf_map);

}  // namespace lumo
