// interchange_support.h -- what the interchange tests share: counts of a
// scene as filterhost prints it and as Assimp reads a file, and the glTF
// validator.
#ifndef TESTS_INTERCHANGE_SUPPORT_H
#define TESTS_INTERCHANGE_SUPPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_program.h"

struct Counts {
    int64_t shapes = 0;  // mesh shapes (leaves with faces)
    int64_t vertices = 0;
    int64_t faces = 0;
    bool operator==(const Counts &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Counts &counts);

// Over every shape of a scene document, groups included.
Counts countsOf(const nlohmann::json &document);

// What Assimp itself reads from a file (the assimp_counts program): for
// every mesh of every node, its faces of three or more corners and the
// distinct positions (after the node transforms) of the vertices they use.
// nullopt, with the reason, when Assimp does not read it.
std::optional<Counts> assimpCounts(const std::string &path, std::string *error = nullptr);

// filterhost with the plug-ins of the build.
ProgramResult filterhost(std::vector<std::string> arguments);

// The scene filterhost reads from the inputs (info --json).
nlohmann::json sceneOf(const std::vector<std::string> &inputs, std::string *error = nullptr);

// "" when the validator is not installed, else its folder.
std::string validatorFolder();

// Runs the validator over the files; its report, and whether it found
// no error.
struct Validation {
    bool passed = false;
    std::string report;
};
Validation validateGltf(const std::vector<std::string> &files);

#endif  // TESTS_INTERCHANGE_SUPPORT_H
