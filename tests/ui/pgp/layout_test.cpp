// Every operation dialog against its layout: title, bounds, each control in
// insertion order with its bounds and texts, labels linked to their
// controls, the buttons, and the Tab order.
#include "layout.h"

#include "pgp/decryptargs.h"
#include "pgp/encryptargs.h"
#include "pgp/keyfileargs.h"
#include "pgp/keyringargs.h"
#include "pgp/operationdialogs.h"
#include "pgp/signatureargs.h"
#include "tv/headless.h"

namespace {

const std::vector<std::string> kRings = {"~P~ublic", "~S~ecret"};

Control cancelAt(TRect r) {
    return button(r, "~C~ancel", cmCancel, bfNormal);
}
Control okAt(TRect r, const char* title) {
    return button(r, title, cmOK, bfDefault);
}

struct DialogCase {
    const char* name;
    TDialog* (*make)();
    size_t recordSize;
    Layout layout;
};

std::vector<DialogCase> dialogCases() {
    return {
        {"Encrypt",
         makeEncryptDialog,
         sizeof(encrypt::E_data),
         {"Encrypt A File",
          TRect(20, 1, 65, 22),
          {line(TRect(2, 2, 37, 3)), labelOf(0, TRect(1, 1, 18, 2), "~T~ext File"),
           line(TRect(2, 4, 37, 5)), labelOf(2, TRect(1, 3, 18, 4), "~R~ecipent User_Id"),
           line(TRect(2, 6, 37, 7)), labelOf(4, TRect(1, 5, 18, 6), "~Y~our User_Id"),
           checks(TRect(2, 8, 42, 12),
                  {"Reci~p~ent Can Not Save File To Disk", "T~a~g File As ASCII radix-64 Format",
                   "~W~ipe File After Encrypting", "E~n~crypt In ASCII radix-64 Format"}),
           radios(TRect(2, 13, 42, 17),
                  {"~E~ncrypt A Text File", "~S~ign And Encrypt A Text File",
                   "~U~se Conventional Encryption On File", "Encrypt w/~D~etached Signature"}),
           cancelAt(TRect(29, 18, 38, 20)), okAt(TRect(18, 18, 26, 20), "~O~k")}}},
        {"Decrypt",
         makeDecryptDialog,
         sizeof(decrypt::My_data),
         {"Decrypt A File",
          TRect(20, 3, 60, 20),
          {line(TRect(2, 2, 37, 3)), labelOf(0, TRect(1, 1, 18, 2), "C~i~pher File"),
           line(TRect(2, 5, 37, 6)), labelOf(2, TRect(1, 4, 18, 5), "O~u~tput File"),
           checks(TRect(2, 7, 37, 9),
                  {"~R~ecover Original Filename", "~V~iew Decrypted Text w/o Saving To Disk"}),
           radios(TRect(2, 10, 37, 13),
                  {"~D~ecrypt To Disk/Screen", "D~e~crypt-Keep Signature Intact",
                   "De~t~ach A Signature"}),
           cancelAt(TRect(29, 14, 38, 16)), okAt(TRect(18, 14, 26, 16), "~O~k")}}},
        {"SignFile",
         makeSignFileDialog,
         sizeof(signfile::data),
         {"Signing A File",
          TRect(20, 3, 60, 20),
          {radios(TRect(2, 2, 35, 5), {"C~r~eate Detached Signature", "~S~ign A  Text File",
                                       "S~i~gn Key On Public Key Ring"}),
           line(TRect(2, 7, 30, 8)),
           labelOf(1, TRect(1, 6, 38, 7), "~T~ext File(or Other's User_Id)"),
           line(TRect(2, 10, 30, 11)), labelOf(3, TRect(1, 9, 38, 10), "~Y~our User_Id"),
           checks(TRect(2, 12, 30, 13), {"ASCII radix-64 Format?"}),
           cancelAt(TRect(18, 14, 29, 16)), okAt(TRect(5, 14, 16, 16), "~O~K")}}},
        {"CheckSig",
         makeCheckSigDialog,
         sizeof(checksig::data),
         {"Check Signature",
          TRect(20, 3, 60, 11),
          {line(TRect(2, 3, 38, 4)),
           labelOf(0, TRect(1, 2, 38, 3), "C~i~pherfile To Check Signature Of"),
           cancelAt(TRect(29, 5, 38, 7)), okAt(TRect(18, 5, 26, 7), "~O~K")}}},
        {"DetachSig",
         makeDetachSigDialog,
         sizeof(detachsig::data),
         {"Detach Signature",
          TRect(20, 3, 60, 11),
          {line(TRect(2, 3, 38, 4)),
           labelOf(0, TRect(1, 2, 38, 3), "C~i~pherfile To Detach Signature From"),
           cancelAt(TRect(29, 5, 38, 7)), okAt(TRect(18, 5, 26, 7), "~O~K")}}},
        {"AddKey",
         makeAddKeyDialog,
         sizeof(addkey::D_data),
         {"Add Key to Ring",
          TRect(20, 5, 50, 17),
          {radios(TRect(2, 3, 14, 5), kRings), labelOf(0, TRect(1, 2, 20, 3), "Key Rings"),
           line(TRect(2, 7, 28, 8)), labelOf(2, TRect(1, 6, 18, 7), "~K~ey File"),
           cancelAt(TRect(15, 9, 24, 11)), okAt(TRect(5, 9, 13, 11), "~O~K")}}},
        {"ExtractKey",
         makeExtractKeyDialog,
         sizeof(extractkey::D_data),
         {"Extract Key",
          TRect(20, 4, 53, 20),
          {radios(TRect(2, 3, 14, 5), kRings), labelOf(0, TRect(1, 2, 20, 3), "Key Rings"),
           checks(TRect(2, 6, 30, 7), {"~A~SCII radix-64 Format?"}), line(TRect(2, 9, 30, 10)),
           labelOf(3, TRect(1, 8, 18, 9), "~K~ey File"), line(TRect(2, 11, 30, 12)),
           labelOf(5, TRect(1, 10, 18, 11), "~U~ser ID"), cancelAt(TRect(21, 13, 30, 15)),
           okAt(TRect(10, 13, 18, 15), "~O~K")}}},
        {"ViewKey",
         makeViewKeyDialog,
         sizeof(viewkey::My_data),
         {"View Key Ring",
          TRect(20, 3, 60, 19),
          {radios(TRect(2, 2, 14, 4), kRings), labelOf(0, TRect(1, 1, 20, 2), "Key Rings"),
           line(TRect(2, 6, 38, 7)), labelOf(2, TRect(1, 5, 18, 6), "~U~ser/Key ID"),
           radios(TRect(2, 8, 38, 12),
                  {"View All ~C~ertifying Signatures", "View ~A~ll Info On Ring",
                   "View ~F~ingerprint", "View ~R~ing and Check Signatures"}),
           cancelAt(TRect(29, 13, 38, 15)), okAt(TRect(18, 13, 26, 15), "~V~iew")}}},
        {"EditKey",
         makeEditKeyDialog,
         sizeof(editkey::My_data),
         {"Edit Key Rings",
          TRect(20, 3, 60, 17),
          {radios(TRect(2, 2, 14, 4), kRings), labelOf(0, TRect(1, 1, 20, 2), "Key Rings"),
           line(TRect(2, 6, 37, 7)), labelOf(2, TRect(1, 5, 18, 6), "~U~ser ID"),
           checks(TRect(2, 8, 37, 10),
                  {"~R~emove Key or Signature", "R~e~move Signature from User_Id"}),
           cancelAt(TRect(29, 11, 38, 13)), okAt(TRect(18, 11, 26, 13), "~O~k")}}},
        {"MiscKey",
         makeMiscKeyDialog,
         sizeof(misckey::data),
         {"Disable/Enable Public Key",
          TRect(20, 3, 60, 11),
          {line(TRect(2, 3, 37, 4)), labelOf(0, TRect(1, 2, 29, 3), "~U~serId to Disable/Enable"),
           cancelAt(TRect(29, 5, 38, 7)), okAt(TRect(18, 5, 26, 7), "~O~K")}}},
    };
}

class DialogLayout : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override {
        THeadlessBackend::install();
        app = new TApplication;
    }
    void TearDown() override { delete app; }
    TApplication* app = nullptr;
};

TEST_P(DialogLayout, ControlsLabelsAndButtonsInInsertionOrder) {
    TDialog* dialog = GetParam().make();
    expectLayout(dialog, GetParam().layout);
    TObject::destroy(dialog);
}

TEST_P(DialogLayout, TabVisitsTheControlsInInsertionOrder) {
    TDialog* dialog = GetParam().make();
    TProgram::deskTop->insert(dialog);
    expectTabOrder(dialog, GetParam().layout);
    TObject::destroy(dialog);
}

TEST_P(DialogLayout, RecordIsAsLargeAsTheControlsData) {
    // getData and setData walk the controls in insertion order and write
    // exactly dataSize() bytes into the command's record.
    TDialog* dialog = GetParam().make();
    EXPECT_EQ(dialog->dataSize(), GetParam().recordSize);
    TObject::destroy(dialog);
}

INSTANTIATE_TEST_SUITE_P(Operations, DialogLayout, ::testing::ValuesIn(dialogCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
