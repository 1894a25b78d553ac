/*
 * Turns one description into a Document, choosing between two shapes by the macro type in args[5].
 * A stand-alone topic is little more than its documentation text. A function's topic gets its
 * introduction, syntax, argument table, remarks and related topics, in that order, which is also
 * the order on the page.
 */
#include "lumo/maml/topic_document.h"

#include <string>

#include "lumo/excel.h"
#include "lumo/maml/to_string.h"

namespace lumo {

namespace {

xml::Document stand_alone_topic(const XArgs<XLOPER>& args)
{
    xml::Document document("");
    document.add(args.documentation()).related_topics(args.related_topics().c_str());
    return document;
}

// One row per argument: its type name, its name in bold, its help.
std::string argument_table(const XArgs<XLOPER>& args)
{
    xml::Element table("table");
    // Arguments are numbered from 1, so the count itself is the last valid index. With none, the
    // table is written as an empty-element tag.
    for (std::size_t i = 1; i <= args.arg_count(); ++i) {
        std::string help = to_string(args.ArgumentHelp(i));
        const auto& argument = args.Arg(i);
        std::string name = to_string(argument.name);
        xml::Element row("row");
        row.add(xml::enclose("entry", ArgType(argument.type)))
            .add(xml::enclose("entry", xml::enclose("legacyBold", name)))
            .add(xml::enclose("entry", help));
        table.add(row.str());
    }
    return table.str();
}

xml::Document function_topic(const XArgs<XLOPER>& args)
{
    std::string introduction = to_string(args[9]);
    // Excel does the joining: "F" and "x,y" give "F(x,y)".
    std::string syntax = to_string(Excel(xlfConcatenate, args[3], OPER("("), args[4], OPER(")")).value());
    std::string table = argument_table(args);
    // Documentation that starts with markup brings its own headings.
    const std::string& documentation = args.documentation();
    // Only the first character decides, so documentation with a space before its markup still gets
    // the "Remarks" title. The empty string makes section leave the title out.
    const char* remarks = documentation.starts_with('<') ? "" : "Remarks";
    xml::Document document(introduction);
    // The table's null title leaves it without a heading, so it follows on from the syntax.
    document.section("Syntax", syntax)
        .section(nullptr, table)
        .section(remarks, documentation)
        .related_topics(args.related_topics().c_str());
    return document;
}

}  // namespace

xml::Document topic_document(const XArgs<XLOPER>& args)
{
    return is_macro_type(args[5], -1) ? stand_alone_topic(args) : function_topic(args);
}

}  // namespace lumo
