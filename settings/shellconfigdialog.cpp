#include "settings/shellconfigdialog.h"

#include "app/velum.h"

#include <cstring>

ShellConfigData shellConfigFrom(const ShellData& settings) {
    ShellConfigData data{};
    std::memcpy(data.pgpPath, settings.pgpPath, sizeof data.pgpPath);
    std::memcpy(data.workPath, settings.workPath, sizeof data.workPath);
    std::memcpy(data.savePath, settings.savePath, sizeof data.savePath);
    std::memcpy(data.d_id, settings.d_id, sizeof data.d_id);
    std::memcpy(data.Public_Ring, settings.Public_Ring, sizeof data.Public_Ring);
    std::memcpy(data.Secret_Ring, settings.Secret_Ring, sizeof data.Secret_Ring);
    data.checks = (settings.MyForce ? forceBit : 0) | (settings.MyBatch ? batchBit : 0);
    return data;
}

void applyShellConfig(const ShellConfigData& data, ShellData& settings) {
    std::memcpy(settings.pgpPath, data.pgpPath, sizeof settings.pgpPath);
    std::memcpy(settings.workPath, data.workPath, sizeof settings.workPath);
    std::memcpy(settings.savePath, data.savePath, sizeof settings.savePath);
    std::memcpy(settings.d_id, data.d_id, sizeof settings.d_id);
    std::memcpy(settings.Public_Ring, data.Public_Ring, sizeof settings.Public_Ring);
    std::memcpy(settings.Secret_Ring, data.Secret_Ring, sizeof settings.Secret_Ring);
    settings.MyForce = (data.checks & forceBit) ? 1 : 0;
    settings.MyBatch = (data.checks & batchBit) ? 1 : 0;
}

namespace {

// Each input line is followed by its label, linked to it.
void insertField(TDialog* d, const TRect& line, const char* label, const TRect& labelBounds) {
    TInputLine* input = new TInputLine(line, 128);
    d->insert(input);
    d->insert(new TLabel(labelBounds, label, input));
}

} // namespace

TDialog* makeShellConfigDialog() {
    TDialog* pd = new TDialog(TRect(2, 3, 77, 16), "Shell Configuartion");
    insertField(pd, TRect(3, 2, 37, 3), "~P~ath for PGP.EXE", TRect(2, 1, 24, 2));
    insertField(pd, TRect(3, 5, 37, 6), "~W~orking Directory", TRect(2, 4, 24, 5));
    insertField(pd, TRect(3, 8, 37, 9), "~S~ave Directory", TRect(2, 7, 24, 8));
    insertField(pd, TRect(40, 2, 72, 3), "~D~efault User_ID", TRect(39, 1, 62, 2));
    insertField(pd, TRect(40, 5, 72, 6), "P~u~blic Ring File Name", TRect(39, 4, 62, 5));
    insertField(pd, TRect(40, 8, 72, 9), "S~e~cret Ring File Name", TRect(39, 7, 62, 8));
    pd->insert(new TCheckBoxes(TRect(2, 10, 30, 12),
                               new TSItem("~F~orce \"YES\"", new TSItem("~B~atch Mode", nullptr))));
    pd->insert(new TButton(TRect(54, 10, 67, 12), "~C~ancel", cmCancel, bfNormal));
    pd->insert(new TButton(TRect(39, 10, 52, 12), "~O~K", cmOK, bfDefault));
    return pd;
}

// Options, Shell Parameters: edits the settings; OK puts them into force at
// once and saves the persistent ones, any other end changes nothing.
void TMyApp::ShellConfig() {
    TDialog* pd = makeShellConfigDialog();
    ShellConfigData data = shellConfigFrom(*MyShellData);
    ushort result = execDialog(pd, &data);
    if (result == cmOK) {
        applyShellConfig(data, *MyShellData);
        ChangeSetUp();
    }
}
