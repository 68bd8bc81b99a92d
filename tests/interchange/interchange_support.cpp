// interchange_support.cpp -- counts, filterhost runs and the validator.
#include "interchange_support.h"

#include <cstring>
#include <filesystem>
#include <ostream>

#include <sys/wait.h>

// gtest prints values through this operator, so a failed comparison of Counts shows readable
// numbers rather than raw bytes.
std::ostream &operator<<(std::ostream &out, const Counts &counts) {
    return out << counts.shapes << " shapes, " << counts.vertices << " vertices, " << counts.faces
               << " faces";
}

namespace {

// Goes down through children and adds up the shapes that have faces. A group without faces of its
// own is not counted, but what it holds is; two quads in a group give 2 shapes, 8 vertices and 2
// faces. Vertices of a shape without faces are left out.
void addShapes(const nlohmann::json &shapes, Counts &counts) {
    for (const auto &shape : shapes) {
        if (shape.contains("children")) addShapes(shape["children"], counts);
        if (shape.contains("faces") && !shape["faces"].empty()) {
            ++counts.shapes;
            counts.faces += int64_t(shape["faces"].size());
            counts.vertices += shape.contains("vertices") ? int64_t(shape["vertices"].size()) : 0;
        }
    }
}

std::string quoted(const std::string &text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes in a shell, so a quote closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

Counts countsOf(const nlohmann::json &document) {
    Counts counts;
    if (document.contains("shapes")) addShapes(document["shapes"], counts);
    return counts;
}

std::string runCommand(const std::string &command, int *status) {
    std::string output;
    *status = -1;
    // The status stays -1 if the pipe cannot be opened, and is -1 again if the shell did not exit
    // normally. What is collected is standard output alone; a command that wants its errors in it
    // has to redirect them.
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t got;
        while ((got = fread(block, 1, sizeof block, pipe)) > 0) output.append(block, got);
        // Reached once the output has ended; pclose then waits for the command and gives its
        // status.
        const int raw = pclose(pipe);
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return output;
}

std::optional<Counts> assimpCounts(const std::string &path, std::string *error) {
    int status = 0;
    const std::string output = runCommand(quoted(ASSIMP_COUNTS_EXE) + " " + quoted(path), &status);
    Counts counts;
    // %lld needs long long, which int64_t is not on every platform, so the numbers are read into
    // these and assigned afterwards.
    long long shapes = 0, vertices = 0, faces = 0;
    if (status == 0 &&
        std::sscanf(output.c_str(), "%lld %lld %lld", &shapes, &vertices, &faces) == 3) {
        counts.shapes = shapes;
        counts.vertices = vertices;
        counts.faces = faces;
        return counts;
    }
    // A negative status is runCommand's own mark for an abnormal end. In other failures, including
    // an exit of 0 without three numbers, the caller gets what the program printed.
    if (error)
        *error = status < 0 ? "Assimp itself fails on it (the reading ended abnormally)" : output;
    return std::nullopt;
}

ProgramResult filterhost(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--quiet");
    return runFilterhostProgram(arguments);
}

nlohmann::json sceneOf(const std::vector<std::string> &inputs, std::string *error) {
    std::vector<std::string> arguments{"info", "--json"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    ProgramResult result = filterhost(arguments);
    if (error) *error = result.err;
    // A failed run gives a JSON null. Output that does not parse gives a discarded value instead
    // of an exception, so callers have two cases to tell from a scene.
    if (result.status != 0) return nullptr;
    return nlohmann::json::parse(result.out, nullptr, false);
}

std::string validatorFolder() {
    const std::string folder = FILTERHOST_GLTF_VALIDATOR_DIR;
    // Both Node and the installed validator module are needed. An empty result tells callers to
    // leave validation out.
    if (std::strlen(FILTERHOST_NODE) == 0 ||
        !std::filesystem::exists(folder + "/node_modules/gltf-validator"))
        return "";
    return folder;
}

Validation validateGltf(const std::vector<std::string> &files) {
    // The assignment in front sets the variable for this one command. All the files go into a
    // single run, so passed covers them together.
    std::string command = "GLTF_VALIDATOR_DIR=" + quoted(validatorFolder()) + " " +
                          quoted(FILTERHOST_NODE) + " " +
                          quoted(std::string(FILTERHOST_SOURCE_DIR) + "/scripts/gltf-validate.js");
    for (const std::string &file : files) command += " " + quoted(file);
    // runCommand reads standard output alone, so without this the report would lack whatever goes
    // to standard error.
    command += " 2>&1";
    Validation validation;
    int status = 0;
    validation.report = runCommand(command, &status);
    validation.passed = status == 0;
    return validation;
}
