/*
 * Checks the file, environment, error, copy, removal and topic helpers against the real file
 * system and process environment. Tests that touch files first make a Scratch, which becomes the
 * current directory, so a plain name such as out.txt lands in it and goes away with it. failure_of
 * gives back the message of the failure raised in its lambda. is_ensure then looks for the source
 * file, function and condition in that message, while system errors are compared with system_text
 * for the expected code.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "lumo/maml/system_error.h"
#include "lumo/maml/topic.h"
#include "lumo/maml/tree.h"
#include "lumo/utility/environment.h"
#include "lumo/utility/file.h"
#include "tests/wine/doc_support.h"
#include "tests/failure.h"

namespace {

using doc_test::read;
using doc_test::Scratch;
using doc_test::system_text;
using doc_test::write;
namespace fs = std::filesystem;

TEST(FileCreate, WritesTextsWithoutTerminatorsAndReplacesAnExistingFile)
{
    Scratch scratch;
    // At 23 bytes the old text is longer than the 7 bytes written below, so a tail of it would
    // show if opening did not cut the file.
    write(scratch.path() / "out.txt", "old text that is longer");
    {
        // The inner block closes the file before it is read back, because File::Create shares it
        // with no other handle.
        File::Create file("out.txt");
        file << "<a>" << "" << "b\n";
        // The shift operator measures with _tcslen and would write nothing of a text that begins
        // with a terminator; Write takes the count instead.
        EXPECT_TRUE(file.Write("\0c", 2));
    }
    // 3 + 0 + 2 + 2 bytes. The explicit 7 keeps std::string from stopping at the embedded
    // terminator.
    EXPECT_EQ(read(scratch.path() / "out.txt"), std::string("<a>b\n\0c", 7));
}

TEST(FileCreate, CannotCreateAFileInAMissingDirectory)
{
    Scratch scratch;
    std::string message = failure_of([] { File::Create file("missing\\out.txt"); });
    EXPECT_TRUE(is_ensure(message, "lumo/utility/file.cpp", "File::Create::Create", "h_ != INVALID_HANDLE_VALUE"));
}

TEST(FileCreate, CreateNewRefusesAnExistingFileAndLeavesIt)
{
    Scratch scratch;
    write(scratch.path() / "log.txt", "kept");
    // CREATE_NEW turns the default replacing of an existing file into a failure, raised by the
    // same check as for a missing directory.
    std::string message =
        failure_of([] { File::Create file("log.txt", GENERIC_READ | GENERIC_WRITE, CREATE_NEW); });
    EXPECT_TRUE(is_ensure(message, "lumo/utility/file.cpp", "File::Create::Create", "h_ != INVALID_HANDLE_VALUE"));
    EXPECT_EQ(read(scratch.path() / "log.txt"), "kept");
}

TEST(FileCreate, FailedWriteOnlyReturnsFalseButFailsTheShiftOperator)
{
    Scratch scratch;
    write(scratch.path() / "in.txt", "x");
    // A handle opened only for reading makes the writes below fail.
    File::Create file("in.txt", GENERIC_READ, OPEN_EXISTING);
    EXPECT_FALSE(file.Write("y", 1));
    // operator<< makes the same Write call inside a check, so the false result becomes a raised
    // failure.
    std::string message = failure_of([&] { file << "y"; });
    EXPECT_TRUE(is_ensure(message, "lumo/utility/file.cpp", "File::Create::operator<<",
                          "Write(lpBuffer, static_cast<DWORD>(_tcslen(lpBuffer)))"));
}

TEST(FileCreate, HoldsTheFileWithoutSharingUntilDestroyed)
{
    Scratch scratch;
    {
        File::Create file("held.txt");
        EXPECT_EQ(File::Open("held.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // The same call succeeds once the block above has destroyed file and closed its handle.
    lumo::Handle again(File::Open("held.txt", GENERIC_READ, OPEN_EXISTING));
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
}

TEST(EnvironmentVariable, MissingVariableReadsAsEmptyText)
{
    // A null value deletes the variable, so one inherited from the calling environment cannot
    // change the result.
    SetEnvironmentVariableA("LUMO_DOC_TEST_MISSING", nullptr);
    EXPECT_EQ(Environment::Variable<char>("LUMO_DOC_TEST_MISSING").value(), "");
}

TEST(EnvironmentVariable, AssignmentSetsTheProcessEnvironment)
{
    Environment::Variable<char> variable("LUMO_DOC_TEST_SET");
    variable = "C:\\Program Files\\Corvane\\lumo\\Sandcastle";
    char buffer[128] = {};
    // Reads through the system call, so the assignment is checked without relying on Variable's
    // own reading.
    GetEnvironmentVariableA("LUMO_DOC_TEST_SET", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\Program Files\\Corvane\\lumo\\Sandcastle");
    EXPECT_EQ(Environment::Variable<char>("LUMO_DOC_TEST_SET").value(), buffer);
}

TEST(EnvironmentVariable, LongValuesAreReadWhole)
{
    // A buffer of 1024 characters holds 1023 and a terminator, so the first three lengths lie just
    // inside and just beyond that edge, and the other two well past it.
    for (std::size_t length : {1023u, 1024u, 1025u, 2048u, 3000u}) {
        std::string value;
        // The letters repeat every 26 characters and 1024 is no multiple of 26, so a block of 1024
        // read twice would not pass: position 1024 must hold 'k', not 'a'.
        for (std::size_t i = 0; i < length; ++i)
            value += static_cast<char>('a' + i % 26);
        SetEnvironmentVariableA("LUMO_DOC_TEST_LONG", value.c_str());
        EXPECT_EQ(Environment::Variable<char>("LUMO_DOC_TEST_LONG").value(), value) << length;
    }
}

TEST(EnvironmentVariable, ANameTheSystemRefusesFails)
{
    // Construction stays outside failure_of, since the name is refused only on assignment.
    Environment::Variable<char> variable("");
    std::string message = failure_of([&] { variable = "x"; });
    EXPECT_TRUE(is_ensure(message, "lumo/utility/environment.cpp", "Environment::Variable<char>::operator=",
                          "SetEnvironmentVariable(name_.c_str(), value)"));
}

TEST(SystemError, CarriesTheSystemsTextForTheLastError)
{
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
        std::string message = failure_of([&] {
            // Set directly before the raise, because the last error belongs to the thread and a
            // system call in between could replace it.
            SetLastError(code);
            lumo::raise_system_error();
        });
        EXPECT_EQ(message, system_text(code)) << code;
        EXPECT_EQ(message.back(), '\n') << code;
    }
}

TEST(CopyFiles, CopiesTheMatchingPlainFilesAndOverwrites)
{
    Scratch scratch;
    write(scratch.path() / "from" / "a.xml", "a");
    write(scratch.path() / "from" / "b.xml", "b");
    write(scratch.path() / "from" / "c.txt", "c");
    // Matches *.xml, as the directory sub.xml below does, yet neither may be copied.
    write(scratch.path() / "from" / ".hidden.xml", "h");
    fs::create_directories(scratch.path() / "from" / "sub.xml");
    write(scratch.path() / "to" / "a.xml", "old");
    EXPECT_TRUE(lumo::copy_files(scratch / "from", "*.xml", scratch / "to"));
    EXPECT_EQ(read(scratch.path() / "to" / "a.xml"), "a");
    EXPECT_EQ(read(scratch.path() / "to" / "b.xml"), "b");
    EXPECT_FALSE(fs::exists(scratch.path() / "to" / "c.txt"));
    EXPECT_FALSE(fs::exists(scratch.path() / "to" / ".hidden.xml"));
    EXPECT_FALSE(fs::exists(scratch.path() / "to" / "sub.xml"));
}

TEST(CopyFiles, NothingToCopy)
{
    Scratch scratch;
    fs::create_directories(scratch.path() / "only" / "sub");
    fs::create_directories(scratch.path() / "to");
    // A missing source directory answers false, an existing one without plain files true, so the
    // result does not tell whether anything was copied.
    EXPECT_FALSE(lumo::copy_files(scratch / "missing", "*", scratch / "to"));
    EXPECT_TRUE(lumo::copy_files(scratch / "only", "*", scratch / "to"));
    EXPECT_TRUE(fs::is_empty(scratch.path() / "to"));
}

TEST(CopyFiles, AFailedCopyRaisesTheSystemError)
{
    Scratch scratch;
    write(scratch.path() / "from" / "a.xml", "a");
    // copy_files does not create the target directory. The source needs a matching file, or no
    // copy would be tried.
    std::string message = failure_of([&] { lumo::copy_files(scratch / "from", "*", scratch / "missing"); });
    EXPECT_EQ(message, system_text(ERROR_PATH_NOT_FOUND));
}

TEST(RemoveTree, RemovesNestedDirectoriesAndTheirFiles)
{
    Scratch scratch;
    write(scratch.path() / "tree" / "a.txt", "a");
    write(scratch.path() / "tree" / "one" / "b.txt", "b");
    write(scratch.path() / "tree" / "one" / "two" / "c.txt", "c");
    fs::create_directories(scratch.path() / "tree" / "empty");
    EXPECT_TRUE(lumo::remove_tree(scratch / "tree"));
    EXPECT_FALSE(fs::exists(scratch.path() / "tree"));
}

TEST(RemoveTree, AFileInUseStopsItAndWhatWasDeletedStaysDeleted)
{
    Scratch scratch;
    write(scratch.path() / "tree" / "a" / "first.txt", "1");
    write(scratch.path() / "tree" / "z" / "busy.txt", "2");
    // Declared after scratch and so destroyed before it, which closes the handle before Scratch
    // deletes the file.
    lumo::Handle busy(File::Open((scratch / "tree\\z\\busy.txt").c_str(), GENERIC_READ, OPEN_EXISTING));
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    std::string message = failure_of([&] { lumo::remove_tree(scratch / "tree"); });
    EXPECT_EQ(message, system_text(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(fs::exists(scratch.path() / "tree" / "z" / "busy.txt"));
    // Relies on a being visited before z: it is gone by the time busy.txt stops the removal, and
    // nothing is put back.
    EXPECT_FALSE(fs::exists(scratch.path() / "tree" / "a"));
}

TEST(RemoveTree, ADirectoryThatStaysInUseFailsAfterAWhile)
{
    Scratch scratch;
    fs::create_directories(scratch.path() / "tree" / "inner");
    // Windows keeps a process's current directory open, which blocks its removal although no file
    // is in use.
    fs::current_path(scratch.path() / "tree" / "inner");
    std::string message = failure_of([&] { lumo::remove_tree(scratch / "tree"); });
    fs::current_path(scratch.path());
    EXPECT_EQ(message, system_text(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(fs::exists(scratch.path() / "tree" / "inner"));
}

TEST(RemoveTree, AMissingDirectoryRaisesTheSystemError)
{
    Scratch scratch;
    // Raises, where copy_files only answers false for a missing source.
    std::string message = failure_of([&] { lumo::remove_tree(scratch / "missing"); });
    EXPECT_EQ(message, system_text(ERROR_FILE_NOT_FOUND));
}

TEST(Topic, ConstructingOneWritesItsFileUnderDduexml)
{
    Scratch scratch;
    fs::create_directories(scratch.path() / "dduexml");
    const char* identifier = "0e03ff60-0000-0000-0000-000000000000";
    // The 5000 bytes already there would leave x's behind a shorter topic if the file were not
    // cut.
    write(scratch.path() / "dduexml" / (std::string(identifier) + ".xml"), std::string(5000, 'x'));
    xml::Document document("Regular Expressions");
    document.section("Overview", "text");
    xml::Topic topic(document, identifier);
    EXPECT_EQ(read(scratch.path() / "dduexml" / (std::string(identifier) + ".xml")),
              xml::topic_text(document, identifier));
    EXPECT_EQ(topic.str(), xml::topic_text(document, identifier));
}

TEST(Topic, WithoutDduexmlTheFileCannotBeCreated)
{
    Scratch scratch;
    // The topic does not create dduexml itself, and the failed attempt leaves nothing in the
    // scratch directory.
    std::string message = failure_of([] { xml::Topic topic(xml::Document(""), "00001505-0000-0000-0000-000000000000"); });
    EXPECT_TRUE(is_ensure(message, "lumo/maml/topic_win32.cpp", "xml::Topic::to_file", "h != INVALID_HANDLE_VALUE"));
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace
