/*
 * Checks the texts made for a help project from a set of add-in descriptions: manifest, table of
 * contents, the two header files and the metadata. Descriptions that pass documented() are entered
 * in a map from category to entries, and each text is written by walking that map, so its order is
 * the order of the output. The map refers to the descriptions and does not copy them, which is why
 * the lists in these tests outlive their maps. Identifiers come from the hash of a name and tie
 * the texts to each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/maml/project_files.h"
#include "lumo/maml/topic_identifier.h"
#include "support/fake_excel.h"

namespace {

// Computes the expected identifier with the same hash and formatting the library offers; literal
// identifiers in some of the tests keep the two from drifting together unnoticed.
std::string id(const char* name)
{
    return xml::topic_identifier(lumo::topic_hash(name));
}

// Documentation() is called even with empty texts because that call gives the description its
// topic id, and without one documented() is false.
lumo::XArgs<XLOPER> function(const char* procedure, const char* name, const char* category)
{
    lumo::XArgs<XLOPER> args("A", procedure, name);
    args.Category(category).Documentation("", "");
    return args;
}

lumo::XArgs<XLOPER> topic(const char* name)
{
    lumo::XArgs<XLOPER> args(name);
    args.Documentation("", "");
    return args;
}

class ProjectFiles : public fake::ExcelTest {
protected:
    // Takes the list by reference and loops by reference, because the map keeps the addresses of
    // the elements. The list must stay alive and must not grow while the map is in use.
    lumo::CategoryMap map_of(const std::vector<lumo::XArgs<XLOPER>>& list)
    {
        lumo::CategoryMap cf_map;
        for (const auto& args : list) {
            if (lumo::documented(args))
                lumo::enter(cf_map, args);
        }
        return cf_map;
    }
};

TEST_F(ProjectFiles, OnlyDescriptionsWithATopicAndNoCommandsAreDocumented)
{
    lumo::XArgs<XLOPER> plain("A", "?f", "F");
    lumo::XArgs<XLOPER> command("_lumo_alert_filter@0", "ALERT.FILTER");
    EXPECT_FALSE(lumo::documented(plain));
    EXPECT_FALSE(lumo::documented(command));
    command.Documentation("", "");
    EXPECT_NE(command.topic_id(), 0u);
    EXPECT_FALSE(lumo::documented(command));
    // Element 5 holds the macro type, where 2 marks a command. It is set again here in Excel's
    // integer form, so documented() has to recognise a command in either representation.
    command[5].xltype = xltypeInt;
    command[5].val.w = 2;
    EXPECT_FALSE(lumo::documented(command));
    EXPECT_TRUE(lumo::documented(function("?f", "F", "C")));
    EXPECT_TRUE(lumo::documented(topic("Regex")));
}

TEST_F(ProjectFiles, CompanionIsTitledByFunctionTextOrTopicName)
{
    // The same identifier has to appear as file and as topic identifier. Only the source of the
    // title differs: the function text for a function, the name for a stand-alone topic.
    EXPECT_EQ(lumo::companion_text(function("?lumo_regex_match", "REGEX.MATCH", "Regex")),
              "<metadata fileAssetGuid=\"9d1f4d7b-0000-0000-0000-000000000000\" assetTypeId=\"CompanionFile\">"
              "<topic id=\"9d1f4d7b-0000-0000-0000-000000000000\"><title>REGEX.MATCH</title>\n</topic>\n"
              "</metadata>\n");
    EXPECT_EQ(lumo::companion_text(topic("Regex Format")),
              "<metadata fileAssetGuid=\"4308a749-0000-0000-0000-000000000000\" assetTypeId=\"CompanionFile\">"
              "<topic id=\"4308a749-0000-0000-0000-000000000000\"><title>Regex Format</title>\n</topic>\n"
              "</metadata>\n");
}

// Functions B.FUNC and a.func with the topic "Mixed" in category "Mixed",
// REGEX.MATCH in "Regex" and one in "regex" (the same category), and a
// category "Solo" that holds only its stand-alone topic.
class ProjectFileOrder : public ProjectFiles {
protected:
    // The entries are listed out of order on purpose, so that the sorted results below can only
    // come from the map.
    std::vector<lumo::XArgs<XLOPER>> list{
        topic("Solo"),
        topic("Mixed"),
        function("_lumo_B_FUNC@0", "B.FUNC", "Mixed"),
        function("?lumo_regex_match", "REGEX.MATCH", "Regex"),
        function("?lumo_regex_search", "REGEX.SEARCH", "regex"),
        function("_a_func@0", "a.func", "Mixed"),
        topic("regex"),
    };
    // Has to be declared after list: members are initialised in order of declaration, and the map
    // points into the list.
    lumo::CategoryMap cf_map = map_of(list);
};

TEST_F(ProjectFileOrder, CategoriesFoldCaseAndFunctionsComeBeforeTheTopic)
{
    std::vector<std::string> keys;
    for (const auto& [category, entries] : cf_map) {
        for (const auto& [key, args] : entries)
            keys.push_back(std::string(lumo::text_view(category)) + "/" + std::string(lumo::text_view(key)));
    }
    // A stand-alone topic is entered under its own name as category with an empty key, and that
    // key sorts behind the functions, against plain string order. Case is ignored as well: by
    // bytes "B.FUNC" would come before "a.func".
    EXPECT_EQ(keys, (std::vector<std::string>{"Mixed/a.func", "Mixed/B.FUNC", "Mixed/", "Regex/REGEX.MATCH",
                                              "Regex/REGEX.SEARCH", "Regex/", "Solo/"}));
}

TEST_F(ProjectFileOrder, ManifestListsEveryEntryOnce)
{
    std::string expected = "<topics>";
    // The topic is identified by its own spelling "regex", not by the category key "Regex".
    for (const char* name : {"a.func", "B.FUNC", "Mixed", "REGEX.MATCH", "REGEX.SEARCH", "regex", "Solo"})
        expected += "<topic id=\"" + id(name) + "\" />\n";
    EXPECT_EQ(lumo::manifest_text(cf_map), expected + "</topics>\n");
}

TEST_F(ProjectFileOrder, TableOfContentsHasOneNodePerCategoryWithItsFunctions)
{
    // A leaf is a function and has no content. A node is a category and keeps its start and end
    // tag even without children, as "Solo" does. Stand-alone topics are not listed as leaves.
    auto leaf = [](const char* name) { return "<topic id=\"" + id(name) + "\" file=\"" + id(name) + "\" />\n"; };
    auto node = [](const char* name, const std::string& children) {
        return "<topic id=\"" + id(name) + "\" file=\"" + id(name) + "\">" + children + "</topic>\n";
    };
    // The category keeps the spelling entered first, "Regex", so the topic
    // "regex" is not its page.
    EXPECT_EQ(lumo::toc_text(cf_map), "<topics>" + node("Mixed", leaf("a.func") + leaf("B.FUNC")) +
                                          node("Regex", leaf("REGEX.MATCH") + leaf("REGEX.SEARCH")) +
                                          node("Solo", "") + "</topics>\n");
    EXPECT_NE(id("Regex"), id("regex"));
}

TEST_F(ProjectFileOrder, HeadersHaveALinePerFunction)
{
    // The symbol is IDH_ followed by the procedure without its first character, so "_a_func@0"
    // gives IDH_a_func@0 and "?lumo_regex_match" gives IDH_lumo_regex_match. Stand-alone topics
    // have no procedure and get no line.
    EXPECT_EQ(lumo::alias_text(cf_map), "IDH_a_func@0=html\\" + id("a.func") + ".htm\n" +
                                            "IDH_lumo_B_FUNC@0=html\\" + id("B.FUNC") + ".htm\n" +
                                            "IDH_lumo_regex_match=html\\9d1f4d7b-0000-0000-0000-000000000000.htm\n" +
                                            "IDH_lumo_regex_search=html\\4f4626e4-0000-0000-0000-000000000000.htm\n");
    // Uses the same symbols as the alias lines, here with the hash as a decimal number; the two
    // texts only work together while the symbols agree.
    EXPECT_EQ(lumo::map_text(cf_map), "#define IDH_a_func@0 " + std::to_string(lumo::topic_hash("a.func")) + "\n" +
                                          "#define IDH_lumo_B_FUNC@0 " + std::to_string(lumo::topic_hash("B.FUNC")) +
                                          "\n" + "#define IDH_lumo_regex_match 2636074363\n" +
                                          "#define IDH_lumo_regex_search " +
                                          std::to_string(lumo::topic_hash("REGEX.SEARCH")) + "\n");
}

TEST_F(ProjectFileOrder, ContentMetadataHasTheFixedIdentifierAndEveryEntry)
{
    // The identifier of the metadata file itself is a constant, 0x7b, and does not depend on the
    // entries.
    std::string expected =
        "<metadata fileAssetGuid=\"0000007b-0000-0000-0000-000000000000\" assetTypeId=\"ContentMetadata\">";
    for (const char* name : {"a.func", "B.FUNC", "Mixed", "REGEX.MATCH", "REGEX.SEARCH", "regex", "Solo"})
        expected += "<topic id=\"" + id(name) + "\" revisionNumber=\"1\" author=\"\" />\n";
    EXPECT_EQ(lumo::content_metadata_text(cf_map), expected + "</metadata>\n");
}

TEST_F(ProjectFiles, ALaterDescriptionWithTheSameKeysReplacesTheEarlier)
{
    std::vector<lumo::XArgs<XLOPER>> list{function("?first", "F", "Cat"), function("?second", "f", "cat")};
    lumo::CategoryMap cf_map = map_of(list);
    ASSERT_EQ(cf_map.size(), 1u);
    ASSERT_EQ(cf_map.begin()->second.size(), 1u);
    // The value is replaced but the keys are not: the entry now points to the second description,
    // while the category keeps the spelling "Cat" from the first.
    EXPECT_EQ(cf_map.begin()->second.begin()->second, &list[1]);
    EXPECT_EQ(lumo::text_view(cf_map.begin()->first), "Cat");
    EXPECT_EQ(lumo::alias_text(cf_map), "IDH_second=html\\" + id("f") + ".htm\n");
}

TEST_F(ProjectFiles, HeaderLinesOfShortProceduresAndIdsAboveTwoToThe31)
{
    // A procedure of one character leaves nothing after IDH_. The id 2636074363 is above
    // 2147483648 and must be printed unsigned; as a signed 32-bit number it would read
    // -1658892933.
    std::vector<lumo::XArgs<XLOPER>> list{function("?", "REGEX.MATCH", "C"),
                                          function("_lumo_REGEX_FORMAT_DEFAULT@0", "REGEX_FORMAT_DEFAULT", "C")};
    lumo::CategoryMap cf_map = map_of(list);
    EXPECT_EQ(lumo::map_text(cf_map), "#define IDH_ 2636074363\n#define IDH_lumo_REGEX_FORMAT_DEFAULT@0 " +
                                          std::to_string(lumo::topic_hash("REGEX_FORMAT_DEFAULT")) + "\n");
    EXPECT_EQ(lumo::alias_text(cf_map), "IDH_=html\\9d1f4d7b-0000-0000-0000-000000000000.htm\n"
                                        "IDH_lumo_REGEX_FORMAT_DEFAULT@0=html\\" +
                                            id("REGEX_FORMAT_DEFAULT") + ".htm\n");
}

TEST_F(ProjectFiles, AFunctionWithoutCategoryIsListedUnderTheEmptyValue)
{
    // No category is set, yet the function still needs a parent node, whose identifier is then
    // made from an empty name.
    lumo::XArgs<XLOPER> loose("A", "?loose", "LOOSE");
    loose.Documentation("", "");
    std::vector<lumo::XArgs<XLOPER>> list{loose};
    lumo::CategoryMap cf_map = map_of(list);
    EXPECT_EQ(lumo::toc_text(cf_map), "<topics><topic id=\"" + id("") + "\" file=\"" + id("") + "\"><topic id=\"" +
                                          id("LOOSE") + "\" file=\"" + id("LOOSE") + "\" />\n</topic>\n</topics>\n");
}

TEST_F(ProjectFiles, NoEntriesGiveEmptyLists)
{
    lumo::CategoryMap cf_map;
    // The XML texts keep their root as an empty element tag, while the header texts have no
    // wrapper and are empty.
    EXPECT_EQ(lumo::manifest_text(cf_map), "<topics />\n");
    EXPECT_EQ(lumo::toc_text(cf_map), "<topics />\n");
    EXPECT_EQ(lumo::alias_text(cf_map), "");
    EXPECT_EQ(lumo::map_text(cf_map), "");
}

}  // namespace
