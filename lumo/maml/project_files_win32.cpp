// Writing the help project files, each created anew.
#include <windows.h>

#include <string>

#include "lumo/maml/element.h"
#include "lumo/maml/project_files.h"
#include "lumo/maml/topic_identifier.h"
#include "lumo/utility/file.h"

namespace lumo {

namespace {

void write_xml(const std::string& name, const std::string& text)
{
    File::Create file(name.c_str());
    // The declaration is a string_view, which has no c_str, so it is copied into a string first.
    file << std::string(xml::declaration).c_str() << text.c_str();
}

void write_text(const std::string& name, const std::string& text)
{
    File::Create file(name.c_str());
    file << text.c_str();
}

}  // namespace

void write_companion_file(const XArgs<XLOPER>& args)
{
    // The xmlcomp directory is not created here; lumo_make_doc makes it before the first companion
    // file is written.
    write_xml("xmlcomp\\" + xml::topic_identifier(args.topic_id()) + ".cmp.xml", companion_text(args));
}

void write_project_files(const CategoryMap& cf_map)
{
    // Each text is complete before its file is created, so an exception while building one leaves
    // that file uncreated, though the earlier ones stay.
    write_xml("manifest.xml", manifest_text(cf_map));
    write_xml("toc.xml", toc_text(cf_map));
    write_text("Alias.h", alias_text(cf_map));
    write_text("Map.h", map_text(cf_map));
    std::string metadata = content_metadata_text(cf_map);
    // The result is ignored because an existing directory will do, but the directory has to be
    // there before the file below is created in it.
    CreateDirectoryA("extractedfiles", nullptr);
    write_xml("extractedfiles\\contentmetadata.xml", metadata);
}

}  // namespace lumo
