#include "settings/settingsfile.h"

#include <algorithm>
#include <cstring>

namespace {

const std::size_t fieldSize = sizeof(ShellData::pgpPath);
const std::size_t maxFieldChars = fieldSize - 1;

// The stored text of a field, also when the record holds no NUL in it.
std::string fieldText(const char (&field)[128]) {
    return std::string(field, strnlen(field, fieldSize));
}

void setField(char (&field)[128], const std::string& value) {
    std::size_t n = std::min(value.size(), maxFieldChars);
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
}

} // namespace

void readSettingsField(TextReader& in, char (&field)[128]) {
    std::size_t stored = 0;
    for (int c = in.get(); c != EOF && c != '\n'; c = in.get()) {
        if (stored < maxFieldChars)
            field[stored++] = static_cast<char>(c);
    }
    field[stored] = '\0';
}

void readSettingsFields(TextReader& in, ShellData& data) {
    readSettingsField(in, data.pgpPath);
    readSettingsField(in, data.workPath);
    readSettingsField(in, data.savePath);
    readSettingsField(in, data.d_id);
}

bool loadSettingsFile(const std::string& path, ShellData& data) {
    FileHandle file = openForReading(path);
    if (!file)
        return false;
    TextReader in(file.get());
    readSettingsFields(in, data);
    return true;
}

std::string settingsText(const ShellData& data) {
    std::string text;
    for (const auto* field : {&data.pgpPath, &data.workPath, &data.savePath, &data.d_id}) {
        text += fieldText(*field);
        text += '\n';
    }
    return text;
}

std::string settingsFilePath(const ShellData& data) {
    return fieldText(data.workPath) + "/" + settingsFileName;
}

WriteResult saveSettingsFile(const ShellData& data) {
    return writeTextFile(settingsFilePath(data), settingsText(data));
}

void setDefaultPaths(ShellData& data, const std::string* startupDir) {
    std::string dir = ".";
    std::string pgp = "pgp";
    if (startupDir != nullptr && startupDir->size() + std::strlen("/pgp") <= maxFieldChars) {
        dir = *startupDir;
        pgp = dir + "/pgp";
    }
    setField(data.pgpPath, pgp);
    setField(data.workPath, dir);
    setField(data.savePath, dir);
    setField(data.d_id, "");
}

bool setHomeSettings(ShellData& data, const std::string& pgp, const std::string& home) {
    if (pgp.size() > maxFieldChars || home.size() > maxFieldChars)
        return false;
    setField(data.pgpPath, pgp);
    setField(data.workPath, home);
    setField(data.savePath, home);
    setField(data.d_id, "");
    return true;
}

void setStartupValues(ShellData& data) {
    setField(data.Public_Ring, "pubring.pgp");
    setField(data.Secret_Ring, "secring.pgp");
    data.MyForce = 1;
    data.MyBatch = 0;
}
