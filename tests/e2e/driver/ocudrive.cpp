// Drives a running Ocuvant from outside for the end-to-end tests: finds its main window, sends it
// menu commands and keys, works its dialogs, and reads back titles, menus, status texts, control
// states and screenshots. Answers go to stdout, one value per line; the exit code is 0 on success,
// 1 when the target or an answer is missing, 2 on a usage error and 3 when a wait timed out.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "driver.h"

namespace {

// What a command needs found before it runs, from its first two arguments (CAPTION ID).
enum class Needs {
    Nothing,       // the command reads its arguments itself
    Control,       // the dialog and a control of it with that id
    DialogAndId,   // the dialog; the id need not name a control (IDOK, IDCANCEL)
};

// The handler that a row sets must match its needs: run for Needs::Nothing, onControl for the
// other two. The caller picks the pointer by needs alone and doesn't test it, so a mismatched row
// would call through a null pointer.
struct CommandEntry {
    const wchar_t* name;
    Needs needs;
    // Gets the arguments that follow the command name, and checks their count itself.
    int (*run)(int argc, wchar_t** argv);                                     // for Needs::Nothing
    // Gets only the arguments after CAPTION ID, as those two have already been turned into target.
    int (*onControl)(const DialogControl& target, int argc, wchar_t** argv);  // otherwise
    const wchar_t* usage;
};

// Names are compared whole, so "wait" doesn't catch "wait-gone" and the order of the rows matters
// only for the usage text, which lists them as they stand here.
constexpr CommandEntry Commands[] = {
    {L"hold-desktop", Needs::Nothing, CommandHoldDesktop, nullptr,
     L"hold-desktop READY_FILE   keep the session's desktop up until killed"},
    {L"wait", Needs::Nothing, CommandWait, nullptr,
     L"wait                      until the main window exists; prints its handle"},
    {L"wait-gone", Needs::Nothing, CommandWaitGone, nullptr,
     L"wait-gone                 until the main window is gone"},
    {L"pid", Needs::Nothing, CommandPid, nullptr,
     L"pid                       Windows process id of the program"},
    {L"title", Needs::Nothing, CommandTitle, nullptr,
     L"title                     main window title"},
    {L"menu", Needs::Nothing, CommandMenu, nullptr,
     L"menu                      top-level menu texts"},
    {L"popup", Needs::Nothing, CommandPopup, nullptr,
     L"popup N                   items of popup N: id checked radio text (tabs)"},
    {L"command", Needs::Nothing, CommandCommand, nullptr,
     L"command ID                post WM_COMMAND ID to the main window"},
    {L"char", Needs::Nothing, CommandChar, nullptr,
     L"char CODE                 post WM_CHAR CODE to the main window"},
    {L"keys", Needs::Nothing, CommandKeys, nullptr,
     L"keys CHORD                real keystrokes: alt+? alt+/ space ctrl+x"},
    {L"status", Needs::Nothing, CommandStatus, nullptr,
     L"status N                  text of status bar part N"},
    {L"rect", Needs::Nothing, CommandRect, nullptr,
     L"rect TARGET               client rect on screen: left top right bottom"},
    {L"window-rect", Needs::Nothing, CommandWindowRect, nullptr,
     L"window-rect TARGET        outer rect on screen"},
    {L"texts", Needs::Nothing, CommandTexts, nullptr,
     L"texts TARGET              Marlett's face (F), statics (S id) and status parts (P n):\n"
     L"                            room w h, text w h, text (tabs)"},
    {L"close", Needs::Nothing, CommandClose, nullptr,
     L"close [TARGET]            post WM_CLOSE (default main)"},
    {L"screenshot", Needs::Nothing, CommandScreenshot, nullptr,
     L"screenshot TARGET FILE [client|window]   24-bit BMP; TARGET or desktop"},
    {L"windows", Needs::Nothing, CommandWindows, nullptr,
     L"windows                   top-level windows of the program: class visible title"},
    {L"dialog", Needs::Nothing, CommandDialog, nullptr,
     L"dialog CAPTION            until the dialog is shown; prints its handle"},
    {L"dialog-gone", Needs::Nothing, CommandDialogGone, nullptr,
     L"dialog-gone CAPTION       until the dialog is gone"},
    {L"controls", Needs::Nothing, CommandControls, nullptr,
     L"controls CAPTION          id class enabled visible text (tabs)"},
    {L"text", Needs::Control, nullptr, CommandText,
     L"text CAPTION ID           control text"},
    {L"enabled", Needs::Control, nullptr, CommandEnabled,
     L"enabled CAPTION ID        1 or 0"},
    {L"checked", Needs::Control, nullptr, CommandChecked,
     L"checked CAPTION ID        BM_GETCHECK state"},
    {L"trackbar", Needs::Control, nullptr, CommandTrackbar,
     L"trackbar CAPTION ID       thumb position"},
    {L"trackbar-range", Needs::Control, nullptr, CommandTrackbarRange,
     L"trackbar-range CAPTION ID minimum and maximum"},
    {L"combo", Needs::Control, nullptr, CommandCombo,
     L"combo CAPTION ID          selected index and text"},
    {L"combo-items", Needs::Control, nullptr, CommandComboItems,
     L"combo-items CAPTION ID    all item texts"},
    {L"click", Needs::Control, nullptr, CommandClick,
     L"click CAPTION ID          post BM_CLICK to the button"},
    {L"dialog-command", Needs::DialogAndId, nullptr, CommandDialogCommand,
     L"dialog-command CAPTION ID post WM_COMMAND ID to the dialog"},
    {L"select", Needs::Control, nullptr, CommandSelect,
     L"select CAPTION ID N|=TEXT choose a combo item, notify CBN_SELCHANGE"},
    {L"set-trackbar", Needs::Control, nullptr, CommandSetTrackbar,
     L"set-trackbar CAPTION ID POS  move the thumb, notify the dialog"},
    {L"set-text", Needs::Control, nullptr, CommandSetText,
     L"set-text CAPTION ID TEXT  replace an edit control's text"},
    {L"syscommand", Needs::Nothing, CommandSysCommand, nullptr,
     L"syscommand CODE [TARGET] post WM_SYSCOMMAND CODE (0xF060 = SC_CLOSE)"},
    {L"caption-button", Needs::Nothing, CommandCaptionButton, nullptr,
     L"caption-button min|max|close [TARGET]  that caption button on screen: left top right bottom"},
    {L"click-close-box", Needs::Nothing, CommandClickCloseBox, nullptr,
     L"click-close-box [TARGET]  real mouse click on the caption's close box"},
};

// The dialog and control of a control command, found from CAPTION ID; prints the failure itself.
int RunControlCommand(const CommandEntry& command, int argc, wchar_t** argv)
{
    long long id = 0;
    // The id is checked before the wait, so a malformed call is answered at once instead of after
    // the whole time limit.
    if (argc < 2 || !ParseNumber(argv[1], &id))
        return ExitUsage;
    // The id is kept beside the handles because a Needs::DialogAndId command may end up with a
    // null control and then has only the number to work with.
    DialogControl target{nullptr, nullptr, static_cast<int>(id)};
    target.dialog = WaitForDialog(argv[0]);
    if (!target.dialog)
        return TimedOut(argv[0]);
    // The control is looked up once, with no wait of its own: only the dialog is waited for.
    target.control = GetDlgItem(target.dialog, target.id);
    // A missing control is an error for Needs::Control alone. With Needs::DialogAndId the handler
    // is still called, and must expect target.control to be null.
    if (!target.control && command.needs == Needs::Control)
        return Fail(L"the dialog has no such control");
    // CAPTION and ID are dropped here: for "select Options 12 3" the handler sees argc 1 and
    // argv[0] "3".
    return command.onControl(target, argc - 2, argv + 2);
}

// Writes to stderr, so that a script reading answers from stdout never takes the help for one, and
// returns the exit code so that callers can end with it directly.
int Usage()
{
    std::fwprintf(stderr, L"usage: ocudrive [-t TIMEOUT_MS] COMMAND [ARGS]\nTARGET is main, view, "
                          L"status or dialog:CAPTION.\n");
    // Each line is indented by two spaces; a usage text that runs over two lines has to bring the
    // indentation of its second line itself.
    for (const CommandEntry& command : Commands)
        std::fwprintf(stderr, L"  %ls\n", command.usage);
    return ExitUsage;
}

}  // namespace

// Takes the optional time limit, finds the command in the table and hands it the remaining
// arguments. A handler reports wrong arguments by returning ExitUsage, and the help is then
// printed here, so handlers need not print it.
int wmain(int argc, wchar_t** argv)
{
    int next = 1;
    // The option counts only in front of the command and only with a value behind it. A lone "-t"
    // is taken for a command name, matches no row and ends in the usage text.
    if (next + 1 < argc && std::wcscmp(argv[next], L"-t") == 0) {
        long long limit = 0;
        // Negative limits are refused before the cast below, where -1 would turn into 4294967295
        // milliseconds.
        if (!ParseNumber(argv[next + 1], &limit) || limit < 0)
            return Usage();
        // Has to be set before a command runs, since the waiting commands compare their elapsed
        // time with it.
        WaitLimitMs = static_cast<DWORD>(limit);
        next += 2;
    }
    if (next >= argc)
        return Usage();
    for (const CommandEntry& command : Commands) {
        if (std::wcscmp(argv[next], command.name) == 0) {
            // For "ocudrive -t 500 popup 2", argc is 5 and next is 3, so rest is 1 and
            // arguments[0] is "2".
            const int rest = argc - next - 1;
            wchar_t** arguments = argv + next + 1;
            const int result = command.needs == Needs::Nothing ? command.run(rest, arguments)
                                                               : RunControlCommand(command, rest, arguments);
            // Answers already printed are pushed out before any usage text goes to stderr, which
            // keeps the two in order when both end up in one log.
            std::fflush(stdout);
            return result == ExitUsage ? Usage() : result;
        }
    }
    // Reached when no row has the given name.
    return Usage();
}
