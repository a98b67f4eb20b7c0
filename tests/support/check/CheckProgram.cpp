/*
 * Starts the project's terminal programs as child processes and collects their exit status,
 * standard output and standard error into a CheckResult. The output is taken through QProcess
 * pipes, through a standard-error file, or from a pseudo-terminal. The pipe and file variants
 * share runWith, which applies the environment changes and the two-minute limit, while the
 * terminal variant forks the child itself. parseTsv turns a tab-separated plan into rows keyed by
 * its header, checking every line against the expected columns. The database helpers write fixed
 * portrait rows with IMAGEID and EMPLOYEEID counted from 1, and the report helpers search output
 * by line prefix or substring.
 */
#include "CheckProgram.h"

#include "tools/Portrait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace dwindle::test {

namespace {

// A 120 by 90 PNG picture, so that a row typed JPG can carry bytes that are not JPEG at all.
Bytes pngBytes()
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    // std::getline yields no empty field after a trailing separator: for "a\tb\t" the loop
    // collects "a" and "b", and this adds the third, empty field so the count still matches the
    // header. An empty line stays at zero fields.
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

} // namespace

namespace {

// With no changes the child inherits this process's environment as it is; otherwise it gets the
// whole system environment with each listed variable set or removed. When errorFile is given,
// standard error goes to that file and err comes back empty from here.
CheckResult runWith(const std::string& program, const std::vector<std::string>& args, const QString& errorFile,
                    const EnvironmentChanges& changes = {})
{
    QStringList arguments;
    for (const std::string& a : args)
        arguments << QString::fromStdString(a);
    QProcess process;
    if (!changes.empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : changes) {
            if (value)
                environment.insert(QString::fromStdString(name), QString::fromStdString(*value));
            else
                environment.remove(QString::fromStdString(name));
        }
        process.setProcessEnvironment(environment);
    }
    if (!errorFile.isEmpty())
        process.setStandardErrorFile(errorFile);
    process.start(QString::fromStdString(program), arguments);
    CheckResult result;
    // 120000 ms is the two-minute limit. A child still running is killed and waited for so that it
    // does not outlive the test; the result then keeps exitCode -1 and empty output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program << " did not end: " << process.errorString().toStdString();
        return result;
    }
    // A crash or kill reports -1, the same as a timeout, since exitCode only has a meaning after a
    // normal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

} // namespace

CheckResult runCheckProgram(const std::vector<std::string>& args, const EnvironmentChanges& environment)
{
    return runWith(DWINDLE_CHECK_PROGRAM, args, {}, environment);
}

CheckResult runProgram(const std::string& program, const std::vector<std::string>& args,
                       const EnvironmentChanges& environment)
{
    return runWith(program, args, {}, environment);
}

CheckResult runCheckProgramIntoFile(const std::vector<std::string>& args)
{
    // The directory and its file are removed when dir goes out of scope, so the file is read back
    // before returning.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stderr.txt"));
    CheckResult result = runWith(DWINDLE_CHECK_PROGRAM, args, file);
    QFile written(file);
    if (written.open(QIODevice::ReadOnly))
        result.err = written.readAll().toStdString();
    return result;
}

CheckResult runCheckProgramOnTerminal(const std::vector<std::string>& args)
{
    return runProgramOnTerminal(DWINDLE_CHECK_PROGRAM, args);
}

CheckResult runProgramOnTerminal(const std::string& program, const std::vector<std::string>& args)
{
    CheckResult result;
    // execv wants the program followed by its arguments and a null pointer; the pointers point
    // into argv's strings, so argv must not change before execv.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    int terminal = -1;
    // forkpty makes the pseudo-terminal the child's standard input, output and error, and gives
    // the parent the master side in terminal.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        // execv does not search PATH, so program must be a path to the file. If it fails, the
        // child ends with 127 through _exit, which skips the atexit handlers and stream flushing
        // inherited from the parent.
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    // Everything the terminal receives, until the program closes it.
    char buffer[4096];
    for (;;) {
        // A read interrupted by a signal is retried; end of file or any other error ends the loop.
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0)
            result.out.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the program has ended
    }
    close(terminal);
    int status = 0;
    // A child ended by a signal reports -1; a failed execv shows as 127.
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<TsvRow> parseTsv(const std::string& text)
{
    // The plan's documented columns, in their order.
    return parseTsv(
        text, {"row", "imageid", "lastname", "firstname", "type", "action", "stored_bytes", "shrunk_bytes", "message"});
}

std::vector<TsvRow> parseTsv(const std::string& text, const std::vector<std::string>& columns)
{
    std::vector<TsvRow> rows;
    std::istringstream in(text);
    std::string line;
    // An empty text fails the test: there is no header line.
    if (!std::getline(in, line)) {
        ADD_FAILURE() << "no header line";
        return rows;
    }
    const std::vector<std::string> header = split(line, '\t');
    // The header must match the expected names exactly, in number, order and spelling; otherwise
    // no row is parsed.
    if (header != columns) {
        ADD_FAILURE() << "header line: " << line;
        return rows;
    }
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line, '\t');
        // A blank line, or one with a tab too many or too few, ends the parse; the rows already
        // read are still returned.
        if (fields.size() != header.size()) {
            ADD_FAILURE() << "line of " << fields.size() << " fields: " << line;
            return rows;
        }
        TsvRow row;
        // Each field is stored under its column's name, so with the default columns row["action"]
        // is the sixth field.
        for (std::size_t i = 0; i < header.size(); ++i)
            row[header[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

void addThreePersons(tools::TestDatabase& db)
{
    // Each person's IMAGEID and EMPLOYEEID are the same number, as in addMixedRows.
    db.addPortrait(1, "Al", "Adams", 1, tools::makePortrait(141, 85, 0.8, 160, 120));
    db.addPortrait(2, "Bo", "Brown", 2, tools::padJpegTo(tools::makePortrait(142, 90, 1.0, 300, 200), 70000));
    db.addPortrait(3, "Cy", "Clark", 3, tools::padJpegTo(tools::makePortrait(143, 90, 1.0, 300, 200), 60000));
}

std::vector<MixedRow> addMixedRows(tools::TestDatabase& db)
{
    // Adams, Gray and Hill share these bytes, so those rows differ only in the type column.
    const Bytes large = tools::makePortrait(41, 95, 1.5, 480, 640);
    Bytes lostStart = tools::makePortrait(45, 93, 1.3, 480, 640);
    // Dropping the first 100 bytes removes the JPEG's start marker, like an upload that lost its
    // beginning.
    lostStart.erase(lostStart.begin(), lostStart.begin() + 100);
    std::vector<MixedRow> rows = {
        {"Adams", "Al", "JPG", large},
        {"Brown", "Bo", "JPG", tools::makePortrait(42, 88, 0.2, 400, 300)},
        {"Clark", "Cy", "JPG", tools::makePortrait(43, 20, 3.0, 1100, 1100)},
        {"Dörfler", "Zoë", "JPG", tools::makePortrait(44, 92, 1.3, 480, 640)},
        {"Evans", "Eve", "JPG", pngBytes()},
        {"Fox", "Fay", "JPG", lostStart},
        {"Gray", "Gus", "JPG ", large},
        {"Hill", "Hal", "BMP", large},
        {"Irwin", "Ida", "JPG", tools::makePortrait(46, 95, 1.5, 480, 640)},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row i gets IMAGEID and EMPLOYEEID i + 1: Adams 1 through Irwin 9.
        const auto id = static_cast<std::int32_t>(i + 1);
        db.addPortrait(id, rows[i].firstName, rows[i].lastName, id, rows[i].bytes, rows[i].type);
    }
    // Returned so that tests can compare each row's original bytes with what the run left.
    return rows;
}

std::string lineStarting(const std::string& report, const std::string& start)
{
    std::istringstream in(report);
    // rfind at position 0 is a prefix test; the first matching line is returned, and an empty
    // start matches the first line.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line;
    return {};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace dwindle::test
