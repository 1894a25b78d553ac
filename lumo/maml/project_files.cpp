/*
 * Walks the category map and builds each help project file as a string, leaving the writing to the
 * callers. A topic appears under the identifier made from its topic_id in each of these texts,
 * which ties the files to each other. The manifest and the content metadata cover every entry,
 * while the table of contents and the two context headers take functions only.
 */
#include "lumo/maml/project_files.h"

#include "lumo/maml/element.h"
#include "lumo/maml/to_string.h"
#include "lumo/maml/topic_identifier.h"

namespace lumo {

namespace {

std::string identifier(const XArgs<XLOPER>& args)
{
    return xml::topic_identifier(args.topic_id());
}

template <class Step>
void for_each_entry(const CategoryMap& cf_map, Step step)
{
    for (const auto& [category, entries] : cf_map) {
        for (const auto& [key, args] : entries)
            step(*args);
    }
}

template <class Step>
void for_each_function(const CategoryMap& cf_map, Step step)
{
    for_each_entry(cf_map, [&](const XArgs<XLOPER>& args) {
        if (is_function(args))
            step(args);
    });
}

// The help context name's tail: the procedure without its first character.
std::string context_name(const XArgs<XLOPER>& args)
{
    std::string procedure(text_view(args[1]));
    // An empty procedure is returned as it is, because substr(1) would throw on it; "_f@8" becomes
    // "f@8".
    return procedure.empty() ? procedure : procedure.substr(1);
}

}  // namespace

std::string companion_text(const XArgs<XLOPER>& args)
{
    std::string title = to_string(is_function(args) ? args[3] : args[6]);
    xml::Element topic("topic");
    topic.attribute("id", identifier(args)).add(xml::enclose("title", title));
    xml::Element metadata("metadata");
    metadata.attribute("fileAssetGuid", identifier(args)).attribute("assetTypeId", "CompanionFile").add(topic.str());
    return metadata.str();
}

std::string manifest_text(const CategoryMap& cf_map)
{
    xml::Element topics("topics");
    for_each_entry(cf_map, [&](const XArgs<XLOPER>& args) {
        // The temporary element lives until the end of the statement, long enough for add to copy
        // its text.
        topics.add(xml::Element("topic").attribute("id", identifier(args)).str());
    });
    return topics.str();
}

std::string toc_text(const CategoryMap& cf_map)
{
    xml::Element topics("topics");
    for (const auto& [category, entries] : cf_map) {
        // A nameless element writes no tags, so the function nodes end up directly inside the
        // category's node.
        xml::Element children;
        for (const auto& [key, args] : entries) {
            if (is_function(*args))
                children.add(xml::Element("topic").attribute("id", identifier(*args)).attribute("file", identifier(*args)).str());
        }
        // A category has no description of its own to take an id from, so its name is hashed.
        std::string node = xml::topic_identifier(topic_hash(text_view(category)));
        // A category without functions keeps its node: the empty children text still counts as
        // content, so the node is written with a start and an end tag.
        topics.add(xml::Element("topic").attribute("id", node).attribute("file", node).add(children.str()).str());
    }
    return topics.str();
}

std::string alias_text(const CategoryMap& cf_map)
{
    std::string text;
    for_each_function(cf_map, [&](const XArgs<XLOPER>& args) {
        // This name must match the one in map_text, since the two headers together lead from a
        // number to a page.
        text += "IDH_" + context_name(args) + "=html\\" + identifier(args) + ".htm\n";
    });
    return text;
}

std::string map_text(const CategoryMap& cf_map)
{
    std::string text;
    for_each_function(cf_map, [&](const XArgs<XLOPER>& args) {
        // The id is decimal here but hexadecimal in the page name: topic id 255 is "255" in this
        // line and "000000ff-0000-0000-0000-000000000000" in alias_text.
        text += "#define IDH_" + context_name(args) + " " + std::to_string(args.topic_id()) + "\n";
    });
    return text;
}

std::string content_metadata_text(const CategoryMap& cf_map)
{
    xml::Element metadata("metadata");
    // The fixed id gives "0000007b-0000-0000-0000-000000000000" on every run, whatever the map
    // holds.
    metadata.attribute("fileAssetGuid", xml::topic_identifier(0x7b)).attribute("assetTypeId", "ContentMetadata");
    for_each_entry(cf_map, [&](const XArgs<XLOPER>& args) {
        metadata.add(xml::Element("topic")
                         .attribute("id", identifier(args))
                         .attribute("revisionNumber", "1")
                         .attribute("author", "")
                         .str());
    });
    return metadata.str();
}

}  // namespace lumo
