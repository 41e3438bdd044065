/*
 * Checks the reader that takes in a whole file only if it is a regular file within a size limit.
 * The test builds a folder with one example of each kind, reads them all with a limit of 10 bytes
 * and compares the bytes, the reason for refusal and its wording. At the end it reads with a large
 * limit and checks how sizes are written.
 */
#include "Runtime/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Runtime::FileContents;
using Refusal = FileContents::Refusal;

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE leaves only this helper, not the test that called it. The file is flushed and
    // closed when the QFile goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Files that never end, block their reader or hold more than the limit are refused without
// being read; whatever is read is the whole file.
TEST(RegularFile, OnlyARegularFileWithinTheLimitIsRead) {
    QTemporaryDir folder;
    const auto at = [&](const char* name) {
        return folder.filePath(name);
    };
    write(at("ten.txt"), "0123456789");
    write(at("eleven.txt"), "0123456789a");
    write(at("empty.txt"), "");
    QFile::link(at("ten.txt"), at("link.txt"));
    // Links are followed and the target decides: link.txt is read as ten.txt, while this one is
    // refused as a device.
    QFile::link("/dev/zero", at("zero.txt"));
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.txt")).constData(), 0600), 0);
    QDir(folder.path()).mkdir("folder.txt");

    const struct {
        const char* name;
        // An empty file gives empty bytes, a refused one gives nullopt.
        std::optional<QByteArray> bytes;
        Refusal refusal;
        const char* problem;
    } cases[] = {
        {"ten.txt", "0123456789", Refusal::none, ""},
        {"empty.txt", "", Refusal::none, ""},
        {"link.txt", "0123456789", Refusal::none, ""},
        {"eleven.txt", std::nullopt, Refusal::tooLarge, "it is larger than 10 bytes"},
        {"zero.txt", std::nullopt, Refusal::notRegular, "it is not a regular file"},
        {"fifo.txt", std::nullopt, Refusal::notRegular, "it is not a regular file"},
        {"folder.txt", std::nullopt, Refusal::notRegular, "it is a folder"},
        {"missing.txt", std::nullopt, Refusal::notOpened, "No such file or directory"},
    };
    for (const auto& row : cases) {
        // The limit is inclusive: ten bytes are read, eleven are refused.
        const FileContents read = Runtime::readRegularFile(at(row.name), 10);
        EXPECT_EQ(read.bytes, row.bytes) << row.name;
        EXPECT_EQ(read.refusal, row.refusal) << row.name;
        EXPECT_EQ(read.problem, row.problem) << row.name;
    }
    // 16 << 20 is 16777216 bytes, which sizeText writes as "16 MB".
    EXPECT_EQ(Runtime::readRegularFile(at("ten.txt"), qint64(16) << 20).bytes, "0123456789");
    EXPECT_EQ(Runtime::sizeText(qint64(16) << 20), "16 MB");
}

} // namespace
