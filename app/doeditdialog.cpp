#include "app/velum.h"
#include <climits>
#include <cstdarg>
#include <string>

namespace {
// Texts are composed whole: a long file name makes the box grow instead of
// being cut at the width of a fixed buffer.
ushort showError(const std::string& text) {
    return messageBox(text.c_str(), mfError | mfOKButton);
}

ushort askSave(const std::string& text) {
    return messageBox(text.c_str(), mfInformation | mfYesNoCancel);
}

const char* argText(va_list& args) {
    const char* s = va_arg(args, const char*);
    return s ? s : "";
}
} // namespace

ushort doEditDialog(int dialog, ...) {
    va_list args;
    va_start(args, dialog);
    ushort result = cmCancel;
    switch (dialog) {
    case edOutOfMemory:
        result = showError("Not enough memory for this operation");
        break;
    case edReadError:
        result = showError(std::string("Error reading file ") + argText(args) + ".");
        break;
    case edWriteError:
        result = showError(std::string("Error writing file ") + argText(args) + ".");
        break;
    case edCreateError:
        result = showError(std::string("Error creating file ") + argText(args) + ".");
        break;
    case edSaveModify:
        result = askSave(std::string(argText(args)) + " has been modified. Save?");
        break;
    case edSaveUntitled:
        result = askSave("Save untitled file?");
        break;
    case edInterruptedSave:
        result = messageBox((std::string("A newer copy of ") + argText(args) +
                             " was left by an interrupted save: open it instead?")
                                .c_str(),
                            mfConfirmation | mfYesButton | mfNoButton);
        break;
    case edSaveAs: {
        char* fileName = va_arg(args, char*);
        // editor: code 6
        TFileDialog* d = new TFileDialog("*.*", "Save file as", "~N~ame", fdOKButton, 101);
        d->nameSize = PATH_MAX; // the editor's file name buffer
        result = execDialog(d, fileName);
        break;
    }
    case erMyError:
        result = showError(argText(args));
        break;
    case erMyDialogError:
        result = showError("Please Specify A Keyfile Filename.");
        break;
    case erMyError2:
        result = showError("Please Specify A User_Id");
        break;
    case erMyError3:
        result = showError("Please Specify A Text File");
        break;
    case erMyError4:
        result = showError("Please Specify A Encrypted File");
        break;
    default:
        // Codes without a dialog (the editor's find and replace) are
        // answered with Cancel, which abandons the operation.
        break;
    }
    va_end(args);
    return result;
}
