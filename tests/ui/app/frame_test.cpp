// The application frame: menu bar and status line as built, the about box,
// the dialog runner, the message function and the command dispatch.
#include "appfixture.h"
#include <vector>

namespace {

struct ItemRow {
    const char* name; // null: a separator
    ushort command;
    ushort keyCode;
    const char* hint; // null: none
};

struct MenuRow {
    const char* title;
    ushort keyCode;
    std::vector<ItemRow> items;
};

const std::vector<MenuRow> expectedMenus = {
    {"~F~ile",
     kbAltF,
     {{"~O~pen", cmMyOpen, kbF3, "F3"},
      {"~N~ew", cmNewWin, kbF4, "F4"},
      {"~C~lose", cmClose, kbAltF3, "Alt-F3"},
      {"~S~ave", cmSave, kbF2, "F2"},
      {"S~a~ve as", cmSaveAs, kbAltF2, "Alt-F2"},
      {"~P~rint", cmPrint, kbF5, "F5"},
      {nullptr, 0, 0, nullptr},
      {"Con~v~ert", cmConvert, kbNoKey, nullptr},
      {"~W~ipe File", cmWipe, kbNoKey, nullptr},
      {nullptr, 0, 0, nullptr},
      {"~D~os Shell", cmDosShell, kbAltD, "Alt-D"},
      {"E~x~it", cmQuit, kbAltX, "Alt-X"}}},
    {"~E~dit",
     kbAltE,
     {{"~U~ndo", cmUndo, kbNoKey, nullptr},
      {"Cu~t~", cmCut, kbShiftDel, "Shift-Del"},
      {"~C~opy", cmCopy, kbCtrlIns, "Ctrl-Ins"},
      {"~P~aste", cmPaste, kbShiftIns, "Shift-Ins"},
      {"~S~how clipboard", cmShowClip, kbNoKey, nullptr},
      {nullptr, 0, 0, nullptr},
      {"~C~lear", cmClear, kbCtrlDel, "Ctrl-Del"}}},
    {"~O~ptions",
     kbAltO,
     {{"~P~GP Configuration", cmPConfig, kbNoKey, nullptr},
      {"~S~hell Parameters", cmSConfig, kbNoKey, nullptr},
      {"~C~hange Current Password", cmPass, kbF8, "F8"}}},
    {"~K~eys",
     kbAltK,
     {{"~G~enerate Key Pair", cmGenerate, kbAltG, "Alt-G"},
      {"~A~dd Key To Key Ring", cmAddKey, kbAltA, "Alt-A"},
      {"~E~xtract A Key", cmExKey, kbAltT, "Alt-T"},
      {"~V~iew Keys", cmViewKey, kbAltV, "Alt-V"},
      {"E~d~it Key Ring", cmEditKey, kbAltR, "Alt-R"},
      {"~D~isable/Revoke Keys", cmMiscKey, kbAltM, "Alt-M"}}},
    {"~S~ignatures",
     kbAltS,
     {{"~S~ign A File", cmSign, kbF9, "F9"},
      {"~C~heck Signature", cmSigCheck, kbF10, "F10"},
      {"~D~etach A Signature", cmSigDetach, kbAltU, "Alt-U"}}},
    {"~H~elp", kbAltH, {{"~H~elp", cmMyHelp, kbF1, "F1"}, {"~A~bout", cmAbout, kbNoKey, nullptr}}},
};

std::string str(const char* s) {
    return s ? s : "<none>";
}

TEST_F(AppFixture, MenuBarHoldsEverySubmenuAndItemInOrder) {
    start();
    ASSERT_NE(TProgram::menuBar, nullptr);
    TMenuItem* title = TProgram::menuBar->menu->items;
    for (const MenuRow& menu : expectedMenus) {
        ASSERT_NE(title, nullptr) << menu.title;
        EXPECT_EQ(str(title->name), menu.title);
        EXPECT_EQ(title->keyCode, menu.keyCode) << menu.title;
        EXPECT_EQ(title->helpCtx, hcNoContext);
        ASSERT_NE(title->subMenu, nullptr);
        TMenuItem* item = title->subMenu->items;
        for (const ItemRow& row : menu.items) {
            ASSERT_NE(item, nullptr) << menu.title << " ends early";
            EXPECT_EQ(str(item->name), str(row.name)) << menu.title;
            if (row.name) {
                EXPECT_EQ(item->command, row.command) << row.name;
                EXPECT_EQ(item->keyCode, row.keyCode) << row.name;
                EXPECT_EQ(str(item->param), str(row.hint)) << row.name;
                EXPECT_EQ(item->helpCtx, hcNoContext);
            } else {
                EXPECT_EQ(item->command, 0);
                EXPECT_EQ(item->keyCode, kbNoKey);
            }
            item = item->next;
        }
        EXPECT_EQ(item, nullptr) << menu.title << " has more items";
        title = title->next;
    }
    EXPECT_EQ(title, nullptr);
}

TEST_F(AppFixture, MenuBarAndStatusLineAreOnScreen) {
    hb->check([&] {
        EXPECT_EQ(hb->row(0).substr(0, 46), "  File  Edit  Options  Keys  Signatures  Help ");
        EXPECT_EQ(hb->row(24).substr(0, 71),
                  " Alt-X Exit  F6 Decrypt  F7 Encrypt  Alt-Z Zoom  F3 Open  Alt-F3 Close ");
        EXPECT_EQ(hb->attr(2, 0), 0x74); // the hot letter F
        EXPECT_EQ(hb->attr(3, 0), 0x70);
    });
    start();
}

TEST_F(AppFixture, StatusLineItemsIssueTheirCommands) {
    start();
    struct Row {
        const char* text;
        ushort key, command;
    };
    const Row rows[] = {{"~Alt-X~ Exit", kbAltX, cmQuit},  {"~F6~ Decrypt", kbF6, cmDecrypt},
                        {"~F7~ Encrypt", kbF7, cmEncrypt}, {"~Alt-Z~ Zoom", kbAltZ, cmZoom},
                        {"~F3~ Open", kbF3, cmMyOpen},     {"~Alt-F3~ Close", kbAltF3, cmClose}};
    ASSERT_NE(TProgram::statusLine->defs, nullptr);
    EXPECT_EQ(TProgram::statusLine->defs->min, 0);
    EXPECT_EQ(TProgram::statusLine->defs->max, 0xFFFF);
    EXPECT_EQ(TProgram::statusLine->defs->next, nullptr);
    TStatusItem* item = TProgram::statusLine->defs->items;
    for (const Row& row : rows) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(str(item->text), row.text);
        EXPECT_EQ(item->keyCode, row.key);
        EXPECT_EQ(item->command, row.command);
        // The key, as the status line sees it, becomes the command.
        TEvent e = TEvent::key(row.key);
        TProgram::statusLine->handleEvent(e);
        EXPECT_EQ(e.what, evCommand) << row.text;
        EXPECT_EQ(e.message.command, row.command) << row.text;
        item = item->next;
    }
    EXPECT_EQ(item, nullptr);
}

TEST_F(AppFixture, AboutBoxComesFirstAndClosesWithEscEnterOrOK) {
    hb->check([&] {
        EXPECT_NE(hb->row(4).find(" About "), std::string::npos);
        EXPECT_EQ(hb->text(20, 4, 2), "╔═");
        EXPECT_EQ(hb->text(59, 19, 1), "╝"); // (20, 3, 60, 19) on the desktop
        EXPECT_EQ(hb->text(25, 6, 10), "Velum V1.0");
        EXPECT_NE(hb->text(36, 17, 7).find("OK"), std::string::npos);
    });
    start();
    // Help, About shows it again; Enter closes it (the default button).
    hb->key(kbAltH);
    hb->key('a');
    hb->check([&] { EXPECT_EQ(hb->text(25, 6, 10), "Velum V1.0"); });
    hb->key(kbEnter);
    hb->check([&] { EXPECT_EQ(hb->find("Velum V1.0"), TPoint(-1, -1)); });
    // A click on its button closes it too.
    hb->post(TEvent::command(cmAbout));
    hb->click(TPoint(38, 17));
    hb->check([&] { EXPECT_EQ(hb->find("Velum V1.0"), TPoint(-1, -1)); });
    hb->key(kbAltX);
    app->run();
    EXPECT_TRUE(hb->idle());
}

TEST_F(AppFixture, UnknownCommandNumbersPassThroughUntouched) {
    start();
    for (ushort command : {102, 103, 121, 126, 99}) {
        TEvent e = TEvent::command(command);
        app->handleEvent(e);
        EXPECT_EQ(e.what, evCommand) << command;
        EXPECT_EQ(e.message.command, command);
    }
}

struct Record {
    char line[128];
    uint16_t boxes;
};

TDialog* makeRecordDialog() {
    auto* d = new TDialog(TRect(10, 3, 60, 12), "Record");
    d->insert(new TInputLine(TRect(2, 2, 40, 3), 128));
    d->insert(
        new TCheckBoxes(TRect(2, 4, 30, 6), new TSItem("~O~ne", new TSItem("~T~wo", nullptr))));
    d->insert(new TButton(TRect(30, 6, 40, 8), "~C~ancel", cmCancel, bfNormal));
    d->insert(new TButton(TRect(18, 6, 28, 8), "~O~K", cmOK, bfDefault));
    return d;
}

TEST_F(AppFixture, ExecDialogLoadsTheRecordAndCopiesItBackUnlessCancelled) {
    start();
    Record rec = {"old", 1};
    hb->check([&] { EXPECT_NE(hb->find("old"), TPoint(-1, -1)); });
    hb->type("new");
    hb->key(kbEnter);
    EXPECT_EQ(execDialog(makeRecordDialog(), &rec), cmOK);
    EXPECT_STREQ(rec.line, "new");
    EXPECT_EQ(rec.boxes, 1);

    // Esc and Cancel leave the record as it was, whatever was typed.
    for (ushort ending : {kbEsc, kbAltC}) {
        hb->type("changed");
        hb->key(kbTab);
        hb->type(" ");
        hb->key(ending);
        EXPECT_EQ(execDialog(makeRecordDialog(), &rec), cmCancel);
        EXPECT_STREQ(rec.line, "new");
        EXPECT_EQ(rec.boxes, 1);
    }
}

TEST_F(AppFixture, ExecDialogWithoutRecordAndRefusedDialogs) {
    start();
    hb->key(kbEnter);
    EXPECT_EQ(execDialog(makeRecordDialog(), nullptr), cmOK);
    EXPECT_EQ(execDialog(nullptr, nullptr), cmCancel);
    struct Invalid : TDialog {
        Invalid() : TDialog(TRect(0, 0, 20, 6), "x") {}
        Boolean valid(ushort c) override { return c != cmValid; }
    };
    Record rec = {"keep", 2};
    EXPECT_EQ(execDialog(new Invalid, &rec), cmCancel);
    EXPECT_STREQ(rec.line, "keep");
}

struct MessageRow {
    int code;
    const char* argument;
    const char* text;
    const char* title;
    std::vector<const char*> buttons;
};

TEST_F(AppFixture, DoEditDialogShowsEachCodesTextInItsKindOfBox) {
    start();
    const std::vector<MessageRow> rows = {
        {edOutOfMemory, nullptr, "Not enough memory for this operation", "Error", {"OK"}},
        {edReadError, "/x/a.txt", "Error reading file /x/a.txt.", "Error", {"OK"}},
        {edWriteError, "/x/a.txt", "Error writing file /x/a.txt.", "Error", {"OK"}},
        {edCreateError, "/x/a.txt", "Error creating file /x/a.txt.", "Error", {"OK"}},
        {edSaveModify,
         "/x/a.txt",
         "/x/a.txt has been modified. Save?",
         "Information",
         {"Yes", "No", "Cancel"}},
        {edSaveUntitled, nullptr, "Save untitled file?", "Information", {"Yes", "No", "Cancel"}},
        {erMyError, "Environment Var Error.", "Environment Var Error.", "Error", {"OK"}},
        {erMyDialogError, nullptr, "Please Specify A Keyfile Filename.", "Error", {"OK"}},
        {erMyError2, nullptr, "Please Specify A User_Id", "Error", {"OK"}},
        {erMyError3, nullptr, "Please Specify A Text File", "Error", {"OK"}},
        {erMyError4, nullptr, "Please Specify A Encrypted File", "Error", {"OK"}},
    };
    for (const MessageRow& row : rows) {
        hb->check([&] {
            std::string screen, inside;
            for (int y = 0; y < 25; ++y) {
                screen += hb->row(y) + "\n";
                inside += hb->text(21, y, 38) + " ";
            }
            // The text may wrap inside the box: compare with runs of
            // blanks squeezed to one.
            std::string squeezed;
            for (char c : inside)
                if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' '))
                    squeezed += c;
            EXPECT_NE(squeezed.find(row.text), std::string::npos) << row.text << "\n" << screen;
            EXPECT_NE(screen.find(std::string(" ") + row.title + " "), std::string::npos)
                << row.text;
            for (const char* button : row.buttons)
                EXPECT_NE(screen.find(button), std::string::npos) << row.text << " " << button;
            if (row.buttons.size() == 1) {
                EXPECT_EQ(screen.find("Cancel"), std::string::npos) << row.text;
            }
        });
        hb->key(kbEsc);
        ushort result =
            row.argument ? doEditDialog(row.code, row.argument) : doEditDialog(row.code);
        EXPECT_EQ(result, cmCancel) << row.text;
    }
}

TEST_F(AppFixture, SaveQuestionAnswersAreReturned) {
    start();
    hb->key('y');
    EXPECT_EQ(doEditDialog(edSaveModify, "a.txt"), cmYes);
    hb->key('n');
    EXPECT_EQ(doEditDialog(edSaveUntitled), cmNo);
    hb->key(kbEnter);
    EXPECT_EQ(doEditDialog(erMyError3), cmOK);
}

TEST_F(AppFixture, UnknownMessageCodesShowNothingAndAnswerCancel) {
    start();
    int before = hb->flushes();
    for (int code : {edFind, edSearchFailed, edReplace, edReplacePrompt, 199, 205})
        EXPECT_EQ(doEditDialog(code), cmCancel) << code;
    EXPECT_EQ(hb->flushes(), before);
}

TEST_F(AppFixture, OutOfMemoryMessageHasAFullStop) {
    start();
    hb->check([&] {
        EXPECT_NE(hb->find("Not enough memory for this"), TPoint(-1, -1));
        EXPECT_NE(hb->find("operation."), TPoint(-1, -1));
    });
    hb->key(kbEnter);
    app->outOfMemory();
}

} // namespace
