/*
 * Gives the Qt-based controls the vocabulary of Win32 messaging without the Windows headers. A
 * sender packs its arguments with the MAKE* helpers or PointToLParam and wraps them with
 * MakeMessage. The receiver switches on Msg, unpacks the parameters through the TMessage accessors
 * and leaves its answer in Result. The constants name the values that travel in those fields:
 * message numbers, notification codes, flag words and key codes. The code is compile-time
 * constants, small inline functions and plain records, so it holds no shared state and asks for no
 * setup. Many names share a number, so a value has meaning only together with the message or field
 * it came from.
 */
#pragma once
// Window messages: the message record, its packing helpers and the message, notification and flag numbers the
// system's code uses, with the values of the Win32 platform and of the class library (CM_*, CN_*).
#include "platform/rtl/Types.h"

#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = Cardinal;
using DWORD = LongWord;
using BOOL = Integer;

// The unsigned parameter is why callers holding an LPARAM or LRESULT cast first: the mask and the
// shifts below then work on plain bits whatever the sign.
constexpr Word LOWORD(std::uintptr_t v) { return Word(v & 0xFFFF); }
// Takes bits 16 to 31, not the upper half of a 64-bit value: 0xFFFFFFFF00050003 gives 5. That
// keeps the result the same on 32-bit and 64-bit builds.
constexpr Word HIWORD(std::uintptr_t v) { return Word((v >> 16) & 0xFFFF); }
constexpr Byte LOBYTE(std::uintptr_t v) { return Byte(v & 0xFF); }
// Bits 8 to 15, so this splits a Word, not a whole parameter: 0x1234 gives 0x12 here and 0x34 from
// LOBYTE.
constexpr Byte HIBYTE(std::uintptr_t v) { return Byte((v >> 8) & 0xFF); }
// The high word is widened to Cardinal before the shift, because a Word would promote to int and a
// set top bit would be shifted into its sign. The result is signed: MAKELONG(1, 0x8000) has the
// bits 0x80000001 and is negative.
constexpr LongInt MAKELONG(Word lo, Word hi) { return LongInt(Cardinal(lo) | (Cardinal(hi) << 16)); }
// The step through Cardinal stops sign extension. With a 64-bit WPARAM, MAKEWPARAM(0, 0x8000) is
// 0x80000000; converting the negative LongInt directly would fill the upper 32 bits with ones.
constexpr WPARAM MAKEWPARAM(Word lo, Word hi) { return WPARAM(Cardinal(MAKELONG(lo, hi))); }
// Unlike MAKEWPARAM this does sign-extend when the high word's top bit is set. The word readers
// mask to 16 bits and are unaffected, but comparing the whole LPARAM with an unsigned constant
// would be.
constexpr LPARAM MAKELPARAM(Word lo, Word hi) { return LPARAM(MAKELONG(lo, hi)); }
// Signed coordinates packed in the low and high words (mouse points).
constexpr SmallInt GET_X_LPARAM(LPARAM v) { return SmallInt(LOWORD(std::uintptr_t(v))); }
// The SmallInt cast restores the sign lost in packing: a high word of 0xFFFF reads as -1, not
// 65535. HIWORD alone would turn a point just above the control into one far below it.
constexpr SmallInt GET_Y_LPARAM(LPARAM v) { return SmallInt(HIWORD(std::uintptr_t(v))); }
// Inverse of GET_X_LPARAM and GET_Y_LPARAM for coordinates from -32768 to 32767. (-5, 10) packs as
// 0x000AFFFB and reads back as -5 and 10. Larger values wrap silently: an x of 40000 comes back as
// -25536.
constexpr LPARAM PointToLParam(int x, int y) { return MAKELPARAM(Word(SmallInt(x)), Word(SmallInt(y))); }

// One message: number, two pointer-sized parameters and the result the handler leaves.
struct TMessage {
    Cardinal Msg = 0;
    // Pointer-sized, like LParam, so a message can carry an address as well as packed words. Which
    // of the two it is depends on Msg alone; nothing in the record marks it.
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // Starts at 0, so a message whose handler sets nothing answers 0. For queries such as
    // WM_GETDLGCODE that reads as no flags, and for WM_NCHITTEST as HTNOWHERE.
    LRESULT Result = 0;

    // The Lo and Hi accessors compute their word from the full field on each call, so they follow
    // later changes to WParam, LParam or Result.
    Word WParamLo() const { return LOWORD(WParam); }
    // For WM_COMMAND this is the notification code: a WParam of 0x03000005 gives 0x0300, which is
    // EN_CHANGE, while WParamLo gives 5.
    Word WParamHi() const { return HIWORD(WParam); }
    Word LParamLo() const { return LOWORD(std::uintptr_t(LParam)); }
    Word LParamHi() const { return HIWORD(std::uintptr_t(LParam)); }
    // For answers that pack two words. An answer of -1, such as LB_ERR, reads here as 0xFFFF, so
    // failure is to be tested on Result itself.
    Word ResultLo() const { return LOWORD(std::uintptr_t(Result)); }
    Word ResultHi() const { return HIWORD(std::uintptr_t(Result)); }
    // Replaces the low 16 bits and keeps the rest: 0x00050041 with v = 0x42 becomes 0x00050042.
    // The complement is taken on a WPARAM, so the mask spans the full pointer width.
    void SetWParamLo(Word v) { WParam = (WParam & ~WPARAM(0xFFFF)) | v; }
    // Mouse messages: client point in LParam, MK_* keys in WParam.
    SmallInt XPos() const { return GET_X_LPARAM(LParam); }
    // Signed, and it can be negative: while a control holds the mouse capture, the pointer may be
    // above or left of its client area.
    SmallInt YPos() const { return GET_Y_LPARAM(LParam); }
    // Key messages: the virtual key in the low word of WParam, the key data in LParam.
    Word CharCode() const { return LOWORD(WParam); }
    // Lets a handler substitute the key for whoever reads the same record next. It goes through
    // SetWParamLo, so the upper bits of WParam stay as they were.
    void SetCharCode(Word v) { SetWParamLo(v); }
    // Narrows LParam to the 32 bits that key data uses. Bit 31 becomes the sign, so test single
    // bits with a mask instead of comparing sizes: 0x20000001 & AltMask is nonzero, meaning Alt is
    // down, with a repeat count of 1.
    LongInt KeyData() const { return LongInt(LParam); }
};

// Both parameters default to 0 for messages that carry none. Result is not a parameter: it keeps
// the record's initial 0 until a handler writes it.
inline TMessage MakeMessage(Cardinal Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    return m;
}

// Key data of WM_KEYDOWN/WM_SYSKEYDOWN/WM_CHAR: repeat count in bits 0-15, scan code 16-23, extended key 24,
// Alt down 29, previous state 30, transition 31.
constexpr LongInt KF_EXTENDED = 0x0100;
// The KF_* flags belong to the high word of the key data, so they are matched against LParamHi,
// not KeyData. Shifted up by 16, 0x2000 becomes 0x20000000, the same bit that AltMask tests in the
// whole value.
constexpr LongInt KF_ALTDOWN = 0x2000;
constexpr LongInt KF_REPEAT = 0x4000;
// Bit 15 of the high word is bit 31 of the key data, so KeyData is negative for a key-up message.
constexpr LongInt KF_UP = 0x8000;
constexpr LongInt AltMask = 0x20000000;

// Window messages.
constexpr Cardinal WM_NULL = 0x0000;
constexpr Cardinal WM_CREATE = 0x0001;
constexpr Cardinal WM_DESTROY = 0x0002;
constexpr Cardinal WM_MOVE = 0x0003;
constexpr Cardinal WM_SIZE = 0x0005;
constexpr Cardinal WM_ACTIVATE = 0x0006;
constexpr Cardinal WM_SETFOCUS = 0x0007;
constexpr Cardinal WM_KILLFOCUS = 0x0008;
constexpr Cardinal WM_ENABLE = 0x000A;
constexpr Cardinal WM_SETREDRAW = 0x000B;
constexpr Cardinal WM_SETTEXT = 0x000C;
constexpr Cardinal WM_GETTEXT = 0x000D;
constexpr Cardinal WM_GETTEXTLENGTH = 0x000E;
constexpr Cardinal WM_PAINT = 0x000F;
constexpr Cardinal WM_CLOSE = 0x0010;
// The list is not strictly in numeric order: 0x0222 stands here between two low numbers. Look for
// a value by searching, not by position, before adding a new one.
constexpr Cardinal WM_MDIACTIVATE = 0x0222;
constexpr Cardinal WM_QUIT = 0x0012;
constexpr Cardinal WM_ERASEBKGND = 0x0014;
constexpr Cardinal WM_SYSCOLORCHANGE = 0x0015;
constexpr Cardinal WM_SHOWWINDOW = 0x0018;
constexpr Cardinal WM_ACTIVATEAPP = 0x001C;
// TPopupMenu::Popup performs this on the control that holds the mouse capture, before it runs
// OnPopup and opens the menu, so that a drag or press in progress can end first.
constexpr Cardinal WM_CANCELMODE = 0x001F;
constexpr Cardinal WM_SETCURSOR = 0x0020;
constexpr Cardinal WM_MOUSEACTIVATE = 0x0021;
constexpr Cardinal WM_GETMINMAXINFO = 0x0024;
constexpr Cardinal WM_DRAWITEM = 0x002B;
constexpr Cardinal WM_MEASUREITEM = 0x002C;
constexpr Cardinal WM_SETFONT = 0x0030;
constexpr Cardinal WM_GETFONT = 0x0031;
constexpr Cardinal WM_WINDOWPOSCHANGING = 0x0046;
constexpr Cardinal WM_WINDOWPOSCHANGED = 0x0047;
constexpr Cardinal WM_NOTIFY = 0x004E;
constexpr Cardinal WM_HELP = 0x0053;
constexpr Cardinal WM_CONTEXTMENU = 0x007B;
constexpr Cardinal WM_NCCREATE = 0x0081;
constexpr Cardinal WM_NCDESTROY = 0x0082;
constexpr Cardinal WM_NCCALCSIZE = 0x0083;
constexpr Cardinal WM_NCHITTEST = 0x0084;
constexpr Cardinal WM_NCPAINT = 0x0085;
constexpr Cardinal WM_NCACTIVATE = 0x0086;
constexpr Cardinal WM_GETDLGCODE = 0x0087;
// The non-client mouse messages run parallel to the client ones, each lower by 0x0160:
// WM_NCLBUTTONDOWN 0x00A1 corresponds to WM_LBUTTONDOWN 0x0201.
constexpr Cardinal WM_NCMOUSEMOVE = 0x00A0;
constexpr Cardinal WM_NCLBUTTONDOWN = 0x00A1;
constexpr Cardinal WM_NCLBUTTONUP = 0x00A2;
constexpr Cardinal WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr Cardinal WM_NCRBUTTONDOWN = 0x00A4;
constexpr Cardinal WM_NCRBUTTONUP = 0x00A5;
constexpr Cardinal WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr Cardinal WM_NCMBUTTONDOWN = 0x00A7;
constexpr Cardinal WM_NCMBUTTONUP = 0x00A8;
constexpr Cardinal WM_NCMBUTTONDBLCLK = 0x00A9;
// Lower end of the keyboard range, for tests from WM_KEYFIRST to WM_KEYLAST. It equals WM_KEYDOWN,
// so the two cannot both be case labels in one switch.
constexpr Cardinal WM_KEYFIRST = 0x0100;
constexpr Cardinal WM_KEYDOWN = 0x0100;
constexpr Cardinal WM_KEYUP = 0x0101;
constexpr Cardinal WM_CHAR = 0x0102;
constexpr Cardinal WM_DEADCHAR = 0x0103;
// The four WM_SYS* key messages repeat the plain ones at a distance of 4: 0x0100 to 0x0103 become
// 0x0104 to 0x0107.
constexpr Cardinal WM_SYSKEYDOWN = 0x0104;
constexpr Cardinal WM_SYSKEYUP = 0x0105;
constexpr Cardinal WM_SYSCHAR = 0x0106;
constexpr Cardinal WM_SYSDEADCHAR = 0x0107;
// The range ends at 0x0108, so the composition messages from 0x010D on are not caught by a
// keyboard range test.
constexpr Cardinal WM_KEYLAST = 0x0108;
constexpr Cardinal WM_IME_STARTCOMPOSITION = 0x010D;
constexpr Cardinal WM_IME_ENDCOMPOSITION = 0x010E;
constexpr Cardinal WM_IME_COMPOSITION = 0x010F;
constexpr Cardinal WM_INITDIALOG = 0x0110;
constexpr Cardinal WM_COMMAND = 0x0111;
constexpr Cardinal WM_SYSCOMMAND = 0x0112;
constexpr Cardinal WM_TIMER = 0x0113;
constexpr Cardinal WM_HSCROLL = 0x0114;
constexpr Cardinal WM_VSCROLL = 0x0115;
constexpr Cardinal WM_INITMENU = 0x0116;
constexpr Cardinal WM_INITMENUPOPUP = 0x0117;
constexpr Cardinal WM_MENUSELECT = 0x011F;
constexpr Cardinal WM_MENUCHAR = 0x0120;
constexpr Cardinal WM_ENTERIDLE = 0x0121;
constexpr Cardinal WM_CTLCOLORMSGBOX = 0x0132;
constexpr Cardinal WM_CTLCOLOREDIT = 0x0133;
constexpr Cardinal WM_CTLCOLORLISTBOX = 0x0134;
constexpr Cardinal WM_CTLCOLORBTN = 0x0135;
constexpr Cardinal WM_CTLCOLORDLG = 0x0136;
constexpr Cardinal WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr Cardinal WM_CTLCOLORSTATIC = 0x0138;
// Lower end of the client mouse range, equal to WM_MOUSEMOVE. Up to WM_MOUSELAST it takes in the
// buttons and the wheel, but not the WM_NC* mouse messages, WM_MOUSEHOVER or WM_MOUSELEAVE.
constexpr Cardinal WM_MOUSEFIRST = 0x0200;
constexpr Cardinal WM_MOUSEMOVE = 0x0200;
// Each button has three consecutive numbers, for down, up and double click: left from 0x0201,
// right from 0x0204, middle from 0x0207.
constexpr Cardinal WM_LBUTTONDOWN = 0x0201;
constexpr Cardinal WM_LBUTTONUP = 0x0202;
constexpr Cardinal WM_LBUTTONDBLCLK = 0x0203;
constexpr Cardinal WM_RBUTTONDOWN = 0x0204;
constexpr Cardinal WM_RBUTTONUP = 0x0205;
constexpr Cardinal WM_RBUTTONDBLCLK = 0x0206;
constexpr Cardinal WM_MBUTTONDOWN = 0x0207;
constexpr Cardinal WM_MBUTTONUP = 0x0208;
constexpr Cardinal WM_MBUTTONDBLCLK = 0x0209;
constexpr Cardinal WM_MOUSEWHEEL = 0x020A;
constexpr Cardinal WM_MOUSELAST = 0x020A;
constexpr Cardinal WM_PARENTNOTIFY = 0x0210;
constexpr Cardinal WM_ENTERMENULOOP = 0x0211;
constexpr Cardinal WM_EXITMENULOOP = 0x0212;
constexpr Cardinal WM_SIZING = 0x0214;
constexpr Cardinal WM_CAPTURECHANGED = 0x0215;
constexpr Cardinal WM_MOVING = 0x0216;
constexpr Cardinal WM_ENTERSIZEMOVE = 0x0231;
constexpr Cardinal WM_EXITSIZEMOVE = 0x0232;
constexpr Cardinal WM_IME_CHAR = 0x0286;
constexpr Cardinal WM_IME_REQUEST = 0x0288;

// WM_IME_COMPOSITION's LParam: the parts of the composition the message carries (ImmGetCompositionString).
constexpr LPARAM GCS_COMPSTR = 0x0008;    // the text being composed
// The GCS_* values are single bits and one message can carry several. Text, attributes and caret
// together are 0x0098, so each part is tested with a mask, not by equality.
constexpr LPARAM GCS_COMPATTR = 0x0010;   // its attributes
constexpr LPARAM GCS_CURSORPOS = 0x0080;  // the caret in it
constexpr LPARAM GCS_RESULTSTR = 0x0800;  // the text the composition commits
// WM_IME_REQUEST's WParam: what the input method asks; LParam points to the answer, prefilled with the window's own,
// and a Result other than 0 says the control answered.
constexpr WPARAM IMR_COMPOSITIONWINDOW = 0x0001; // TRect, client coordinates: where the composition shows
// The IMR_* values are request numbers, not bits: 3 contains the bit of IMR_COMPOSITIONWINDOW.
// Compare WParam for equality, as the type behind LParam depends on the exact request.
constexpr WPARAM IMR_COMPOSITIONFONT = 0x0003;   // TFont *: the font it shows in
constexpr WPARAM IMR_ENABLED = 0x0100;           // bool: whether the window takes a composition now (this layer's own)
constexpr Cardinal WM_MOUSEHOVER = 0x02A1;
constexpr Cardinal WM_MOUSELEAVE = 0x02A3;
constexpr Cardinal WM_CUT = 0x0300;
constexpr Cardinal WM_COPY = 0x0301;
constexpr Cardinal WM_PASTE = 0x0302;
constexpr Cardinal WM_CLEAR = 0x0303;
constexpr Cardinal WM_UNDO = 0x0304;
constexpr Cardinal WM_USER = 0x0400;
// CM_BASE and CN_BASE lie inside the range that starts here. A program's own numbers stay clear of
// the control messages up to WM_APP + 0x2FFF, which is 0xAFFF.
constexpr Cardinal WM_APP = 0x8000;

// The class library's control messages.
constexpr Cardinal CM_BASE = 0xB000;
// Offsets in this block are decimal, while the base is hexadecimal: CM_MOUSELEAVE, at offset 20,
// is 0xB014. Several names have a WM_* namesake with a different number, so the prefix matters in
// a switch.
constexpr Cardinal CM_ACTIVATE = CM_BASE + 0;
constexpr Cardinal CM_DEACTIVATE = CM_BASE + 1;
constexpr Cardinal CM_GOTFOCUS = CM_BASE + 2;
constexpr Cardinal CM_LOSTFOCUS = CM_BASE + 3;
constexpr Cardinal CM_CANCELMODE = CM_BASE + 4;
constexpr Cardinal CM_DIALOGKEY = CM_BASE + 5;
constexpr Cardinal CM_DIALOGCHAR = CM_BASE + 6;
constexpr Cardinal CM_FOCUSCHANGED = CM_BASE + 7;
constexpr Cardinal CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr Cardinal CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr Cardinal CM_HITTEST = CM_BASE + 10;
constexpr Cardinal CM_VISIBLECHANGED = CM_BASE + 11;
constexpr Cardinal CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr Cardinal CM_COLORCHANGED = CM_BASE + 13;
constexpr Cardinal CM_FONTCHANGED = CM_BASE + 14;
constexpr Cardinal CM_CURSORCHANGED = CM_BASE + 15;
constexpr Cardinal CM_CTL3DCHANGED = CM_BASE + 16;
constexpr Cardinal CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr Cardinal CM_TEXTCHANGED = CM_BASE + 18;
constexpr Cardinal CM_MOUSEENTER = CM_BASE + 19;
constexpr Cardinal CM_MOUSELEAVE = CM_BASE + 20;
constexpr Cardinal CM_MENUCHANGED = CM_BASE + 21;
constexpr Cardinal CM_APPKEYDOWN = CM_BASE + 22;
constexpr Cardinal CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr Cardinal CM_BUTTONPRESSED = CM_BASE + 24;
constexpr Cardinal CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr Cardinal CM_ENTER = CM_BASE + 26;
constexpr Cardinal CM_EXIT = CM_BASE + 27;
constexpr Cardinal CM_DESIGNHITTEST = CM_BASE + 28;
constexpr Cardinal CM_ICONCHANGED = CM_BASE + 29;
constexpr Cardinal CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr Cardinal CM_INVOKEHELP = CM_BASE + 31;
constexpr Cardinal CM_WINDOWHOOK = CM_BASE + 32;
constexpr Cardinal CM_RELEASE = CM_BASE + 33;
constexpr Cardinal CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr Cardinal CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr Cardinal CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr Cardinal CM_WININICHANGE = CM_BASE + 37;
// One letter away from CM_FONTCHANGED, but a different message: 0xB026 here against 0xB00E there.
constexpr Cardinal CM_FONTCHANGE = CM_BASE + 38;
constexpr Cardinal CM_TIMECHANGE = CM_BASE + 39;
constexpr Cardinal CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr Cardinal CM_UIACTIVATE = CM_BASE + 41;
constexpr Cardinal CM_UIDEACTIVATE = CM_BASE + 42;
constexpr Cardinal CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr Cardinal CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr Cardinal CM_GETDATALINK = CM_BASE + 45;
constexpr Cardinal CM_CHILDKEY = CM_BASE + 46;
constexpr Cardinal CM_DRAG = CM_BASE + 47;
constexpr Cardinal CM_HINTSHOW = CM_BASE + 48;
constexpr Cardinal CM_DIALOGHANDLE = CM_BASE + 49;
constexpr Cardinal CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr Cardinal CM_RECREATEWND = CM_BASE + 51;
constexpr Cardinal CM_INVALIDATE = CM_BASE + 52;
constexpr Cardinal CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr Cardinal CM_CONTROLCHANGE = CM_BASE + 54;
constexpr Cardinal CM_CHANGED = CM_BASE + 55;
constexpr Cardinal CM_DOCKCLIENT = CM_BASE + 56;
constexpr Cardinal CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr Cardinal CM_FLOAT = CM_BASE + 58;
constexpr Cardinal CM_BORDERCHANGED = CM_BASE + 59;
constexpr Cardinal CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr Cardinal CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr Cardinal CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr Cardinal CM_ACTIONUPDATE = CM_BASE + 63;
constexpr Cardinal CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr Cardinal CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr Cardinal CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr Cardinal CM_MOUSEWHEEL = CM_BASE + 67;
// Highest offset of the block, 0xB044. New numbers can follow it as long as they stay below
// CN_BASE at 0xBC00.
constexpr Cardinal CM_ISSHORTCUT = CM_BASE + 68;

// Notifications reflected back to the control that caused them.
constexpr Cardinal CN_BASE = 0xBC00;
// Each number here is CN_BASE plus the number of the original message, so subtracting CN_BASE
// gives the original back. 0x002F is written out because the list above has no WM_* constant for
// it.
constexpr Cardinal CN_CHARTOITEM = CN_BASE + 0x002F;
// 0xBC00 + 0x0111 = 0xBD11. The scheme suits messages below WM_USER: adding 0x0400 would reach
// 0xC000, where Win32 starts its registered messages.
constexpr Cardinal CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr Cardinal CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr Cardinal CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr Cardinal CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr Cardinal CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr Cardinal CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr Cardinal CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr Cardinal CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr Cardinal CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr Cardinal CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr Cardinal CN_CHAR = CN_BASE + WM_CHAR;
constexpr Cardinal CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr Cardinal CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr Cardinal CN_NOTIFY = CN_BASE + WM_NOTIFY;

// Control notification codes (high word of WM_COMMAND's WParam).
constexpr Word EN_SETFOCUS = 0x0100;
constexpr Word EN_KILLFOCUS = 0x0200;
constexpr Word EN_CHANGE = 0x0300;
constexpr Word EN_UPDATE = 0x0400;
constexpr Word EN_ERRSPACE = 0x0500;
constexpr Word EN_MAXTEXT = 0x0501;
constexpr Word EN_HSCROLL = 0x0601;
constexpr Word EN_VSCROLL = 0x0602;
// The code is 0, so a WM_COMMAND with an empty high word looks like a click. Codes also repeat
// between control kinds: 1 is both LBN_SELCHANGE and CBN_SELCHANGE, and 5 is both BN_DOUBLECLICKED
// and CBN_EDITCHANGE. Know the sender before reading the code.
constexpr Word BN_CLICKED = 0;
constexpr Word BN_DOUBLECLICKED = 5;
constexpr Word LBN_SELCHANGE = 1;
constexpr Word LBN_DBLCLK = 2;
constexpr Word CBN_SELCHANGE = 1;
constexpr Word CBN_DBLCLK = 2;
constexpr Word CBN_SETFOCUS = 3;
constexpr Word CBN_KILLFOCUS = 4;
constexpr Word CBN_EDITCHANGE = 5;
constexpr Word CBN_EDITUPDATE = 6;
constexpr Word CBN_DROPDOWN = 7;
constexpr Word CBN_CLOSEUP = 8;
constexpr Word CBN_SELENDOK = 9;
constexpr Word CBN_SELENDCANCEL = 10;

// Edit control messages.
constexpr Cardinal EM_GETSEL = 0x00B0;
constexpr Cardinal EM_SETSEL = 0x00B1;
constexpr Cardinal EM_GETRECT = 0x00B2;
constexpr Cardinal EM_SETRECT = 0x00B3;
constexpr Cardinal EM_SETRECTNP = 0x00B4;
constexpr Cardinal EM_SCROLL = 0x00B5;
constexpr Cardinal EM_LINESCROLL = 0x00B6;
constexpr Cardinal EM_SCROLLCARET = 0x00B7;
constexpr Cardinal EM_GETMODIFY = 0x00B8;
constexpr Cardinal EM_SETMODIFY = 0x00B9;
constexpr Cardinal EM_GETLINECOUNT = 0x00BA;
constexpr Cardinal EM_LINEINDEX = 0x00BB;
constexpr Cardinal EM_LINELENGTH = 0x00C1;
constexpr Cardinal EM_REPLACESEL = 0x00C2;
constexpr Cardinal EM_GETLINE = 0x00C4;
constexpr Cardinal EM_LIMITTEXT = 0x00C5;
// A second name for EM_LIMITTEXT with the same number; one switch can hold just one of them.
constexpr Cardinal EM_SETLIMITTEXT = 0x00C5;
constexpr Cardinal EM_CANUNDO = 0x00C6;
constexpr Cardinal EM_UNDO = 0x00C7;
constexpr Cardinal EM_LINEFROMCHAR = 0x00C9;
constexpr Cardinal EM_SETPASSWORDCHAR = 0x00CC;
constexpr Cardinal EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr Cardinal EM_SETREADONLY = 0x00CF;
constexpr Cardinal EM_GETPASSWORDCHAR = 0x00D2;
constexpr Cardinal EM_SETMARGINS = 0x00D3;
constexpr Cardinal EM_GETMARGINS = 0x00D4;
constexpr Cardinal EC_LEFTMARGIN = 0x0001;
constexpr Cardinal EC_RIGHTMARGIN = 0x0002;
// Has the left and right margin bits set too, so compare for equality with this value before
// testing EC_LEFTMARGIN or EC_RIGHTMARGIN by mask.
constexpr Cardinal EC_USEFONTINFO = 0xFFFF;

// Button messages.
constexpr Cardinal BM_GETCHECK = 0x00F0;
constexpr Cardinal BM_SETCHECK = 0x00F1;
constexpr Cardinal BM_GETSTATE = 0x00F2;
constexpr Cardinal BM_SETSTATE = 0x00F3;
constexpr Cardinal BM_SETSTYLE = 0x00F4;
constexpr Cardinal BM_CLICK = 0x00F5;
constexpr Integer BST_UNCHECKED = 0;
constexpr Integer BST_CHECKED = 1;
// The check states are numbers, not flags. A test for nonzero would count this third state as
// checked; compare with BST_CHECKED.
constexpr Integer BST_INDETERMINATE = 2;

// List box messages.
constexpr Cardinal LB_ADDSTRING = 0x0180;
constexpr Cardinal LB_INSERTSTRING = 0x0181;
constexpr Cardinal LB_DELETESTRING = 0x0182;
constexpr Cardinal LB_RESETCONTENT = 0x0184;
constexpr Cardinal LB_SETSEL = 0x0185;
constexpr Cardinal LB_SETCURSEL = 0x0186;
constexpr Cardinal LB_GETSEL = 0x0187;
constexpr Cardinal LB_GETCURSEL = 0x0188;
constexpr Cardinal LB_GETTEXT = 0x0189;
constexpr Cardinal LB_GETTEXTLEN = 0x018A;
constexpr Cardinal LB_GETCOUNT = 0x018B;
constexpr Cardinal LB_SELECTSTRING = 0x018C;
constexpr Cardinal LB_GETTOPINDEX = 0x018E;
constexpr Cardinal LB_FINDSTRING = 0x018F;
constexpr Cardinal LB_GETSELCOUNT = 0x0190;
constexpr Cardinal LB_SETTOPINDEX = 0x0197;
constexpr Cardinal LB_GETITEMRECT = 0x0198;
constexpr Cardinal LB_SETITEMHEIGHT = 0x01A0;
constexpr Cardinal LB_GETITEMHEIGHT = 0x01A1;
constexpr Cardinal LB_FINDSTRINGEXACT = 0x01A2;
constexpr Cardinal LB_ITEMFROMPOINT = 0x01A9;
// Index 0 is the first item and a valid answer, so failure needs a negative value. Typed as
// LRESULT, it compares directly with Result. CB_ERR below works the same way.
constexpr LRESULT LB_ERR = -1;

// Combo box messages.
constexpr Cardinal CB_ADDSTRING = 0x0143;
constexpr Cardinal CB_DELETESTRING = 0x0144;
constexpr Cardinal CB_GETCOUNT = 0x0146;
constexpr Cardinal CB_GETCURSEL = 0x0147;
constexpr Cardinal CB_INSERTSTRING = 0x014A;
constexpr Cardinal CB_RESETCONTENT = 0x014B;
constexpr Cardinal CB_FINDSTRING = 0x014C;
constexpr Cardinal CB_SELECTSTRING = 0x014D;
constexpr Cardinal CB_SETCURSEL = 0x014E;
constexpr Cardinal CB_SHOWDROPDOWN = 0x014F;
constexpr Cardinal CB_GETDROPPEDSTATE = 0x0157;
constexpr LRESULT CB_ERR = -1;

// Scroll bars.
constexpr Integer SB_HORZ = 0;
constexpr Integer SB_VERT = 1;
constexpr Integer SB_CTL = 2;
constexpr Integer SB_BOTH = 3;
constexpr Word SB_LINEUP = 0;
// The vertical and horizontal names of a step share one value; whether 0 means up or left follows
// from the message being WM_VSCROLL or WM_HSCROLL.
constexpr Word SB_LINELEFT = 0;
constexpr Word SB_LINEDOWN = 1;
constexpr Word SB_LINERIGHT = 1;
constexpr Word SB_PAGEUP = 2;
constexpr Word SB_PAGELEFT = 2;
constexpr Word SB_PAGEDOWN = 3;
constexpr Word SB_PAGERIGHT = 3;
constexpr Word SB_THUMBPOSITION = 4;
constexpr Word SB_THUMBTRACK = 5;
constexpr Word SB_TOP = 6;
constexpr Word SB_LEFT = 6;
constexpr Word SB_BOTTOM = 7;
constexpr Word SB_RIGHT = 7;
constexpr Word SB_ENDSCROLL = 8;
constexpr Cardinal SIF_RANGE = 0x0001;
constexpr Cardinal SIF_PAGE = 0x0002;
constexpr Cardinal SIF_POS = 0x0004;
constexpr Cardinal SIF_DISABLENOSCROLL = 0x0008;
constexpr Cardinal SIF_TRACKPOS = 0x0010;
// 0x01 | 0x02 | 0x04 | 0x10 = 0x17. SIF_DISABLENOSCROLL is left out, since it asks for a behaviour
// and selects no field; add it explicitly when wanted.
constexpr Cardinal SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr Cardinal ESB_ENABLE_BOTH = 0;
constexpr Cardinal ESB_DISABLE_LTUP = 1;
constexpr Cardinal ESB_DISABLE_RTDN = 2;
constexpr Cardinal ESB_DISABLE_BOTH = 3;

// Scroll bar state in the Win32 layout. The SIF_* bits in fMask say which fields count, and it
// starts at 0, so a caller that fills in nPos must also set SIF_POS. By the Win32 rule the highest
// position is nMax - nPage + 1: a range of 0 to 99 with a page of 10 ends at 90.
struct TScrollInfo {
    Cardinal cbSize = sizeof(TScrollInfo);
    Cardinal fMask = 0;
    Integer nMin = 0;
    Integer nMax = 0;
    // Unsigned, unlike its neighbours. In nMax - nPage the arithmetic turns unsigned, and 5 - 10
    // becomes a huge number; convert to Integer first when the page may exceed the range.
    Cardinal nPage = 0;
    Integer nPos = 0;
    Integer nTrackPos = 0;
};
using SCROLLINFO = TScrollInfo;

// Dialog codes (answer to WM_GETDLGCODE).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Same bit as DLGC_WANTALLKEYS. The DLGC_* answers are combined in Result: arrows plus Tab is
// 0x0003.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Mouse key state (WParam of mouse messages).
constexpr WPARAM MK_LBUTTON = 0x0001;
// Bits that combine: the left button with Shift held is 0x0005, so test with a mask.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of the wheel. In Win32 the signed distance is in the high word of WParam, and WParamHi
// returns it unsigned: two notches back arrive as 0xFF10, which is -240 after a cast to SmallInt.
constexpr Integer WHEEL_DELTA = 120;

// Hit-test codes (answer to WM_NCHITTEST).
constexpr LRESULT HTERROR = -2;
// The negative codes need the signed LRESULT; read through ResultLo, this one would be 0xFFFF.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTSIZE = 4;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
// The eight sizing edges and corners are consecutive, 10 to 17, and in the same order as the
// WMSZ_* values. Subtracting 9 converts one to the other: HTBOTTOMRIGHT 17 gives WMSZ_BOTTOMRIGHT
// 8. Reordering either list would break that relation.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// Window position flags and record (LParam of WM_WINDOWPOSCHANGING/CHANGED points at one).
constexpr Cardinal SWP_NOSIZE = 0x0001;
// The SWP_NO* flags switch parts off, so a flags value of 0 asks for move, resize and reorder
// together. With SWP_NOSIZE | SWP_NOMOVE (0x0003) the coordinates in the record are not applied.
constexpr Cardinal SWP_NOMOVE = 0x0002;
constexpr Cardinal SWP_NOZORDER = 0x0004;
constexpr Cardinal SWP_NOREDRAW = 0x0008;
constexpr Cardinal SWP_NOACTIVATE = 0x0010;
constexpr Cardinal SWP_FRAMECHANGED = 0x0020;
constexpr Cardinal SWP_SHOWWINDOW = 0x0040;
constexpr Cardinal SWP_HIDEWINDOW = 0x0080;
constexpr Cardinal SWP_NOCOPYBITS = 0x0100;
constexpr Cardinal SWP_NOOWNERZORDER = 0x0200;
constexpr Cardinal SWP_NOSENDCHANGING = 0x0400;

// A forward declaration is enough for the pointer alias below and keeps Qt's widget headers out of
// the files that include this one.
class QWidget;
using HWND = QWidget *;

// Proposed or final placement of a window. In Win32, a WM_WINDOWPOSCHANGING handler may alter the
// fields through the pointer to change the outcome. cx and cy are a size, not a corner: x = 10
// with cx = 50 ends at 60. The two handles are plain pointers and own nothing.
struct TWindowPos {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    Integer x = 0;
    Integer y = 0;
    Integer cx = 0;
    Integer cy = 0;
    Cardinal flags = 0;
};
using WINDOWPOS = TWindowPos;

// WM_SIZING edges (WParam) — LParam points at the proposed TRect.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
// Corners are sums of their edges: top 3 + left 1 = 4, and bottom 6 + right 2 = 8.
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// WM_SIZE kinds, WM_ACTIVATE states.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// The WA_* states are Words because WM_ACTIVATE carries them in the low word of WParam, whereas
// SIZE_* fills the parameter. Two states mean active, so test for inequality with WA_INACTIVE.
constexpr Word WA_INACTIVE = 0;
constexpr Word WA_ACTIVE = 1;
constexpr Word WA_CLICKACTIVE = 2;

// PeekMessage, RedrawWindow, ScrollWindowEx flags.
constexpr Cardinal PM_NOREMOVE = 0x0000;
constexpr Cardinal PM_REMOVE = 0x0001;
constexpr Cardinal RDW_INVALIDATE = 0x0001;
constexpr Cardinal RDW_INTERNALPAINT = 0x0002;
constexpr Cardinal RDW_ERASE = 0x0004;
// The first three requests have their opposites three bits higher: 0x0001 and 0x0008, 0x0002 and
// 0x0010, 0x0004 and 0x0020.
constexpr Cardinal RDW_VALIDATE = 0x0008;
constexpr Cardinal RDW_NOINTERNALPAINT = 0x0010;
constexpr Cardinal RDW_NOERASE = 0x0020;
constexpr Cardinal RDW_NOCHILDREN = 0x0040;
constexpr Cardinal RDW_ALLCHILDREN = 0x0080;
constexpr Cardinal RDW_UPDATENOW = 0x0100;
constexpr Cardinal RDW_ERASENOW = 0x0200;
constexpr Cardinal RDW_FRAME = 0x0400;
constexpr Cardinal RDW_NOFRAME = 0x0800;
// These SW_* values are flags for scrolling a window. Win32 uses the same prefix for its
// show-window commands, which are a separate set of numbers.
constexpr Cardinal SW_SCROLLCHILDREN = 0x0001;
constexpr Cardinal SW_INVALIDATE = 0x0002;
constexpr Cardinal SW_ERASE = 0x0004;

// Window styles (CreateParams).
constexpr Cardinal WS_OVERLAPPED = 0x00000000;
// Needs the unsigned type, as bit 31 is set. WS_OVERLAPPED is 0 and cannot be found with a mask:
// an overlapped window is one with neither WS_POPUP nor WS_CHILD.
constexpr Cardinal WS_POPUP = 0x80000000;
constexpr Cardinal WS_CHILD = 0x40000000;
constexpr Cardinal WS_MINIMIZE = 0x20000000;
constexpr Cardinal WS_VISIBLE = 0x10000000;
constexpr Cardinal WS_DISABLED = 0x08000000;
constexpr Cardinal WS_CLIPSIBLINGS = 0x04000000;
constexpr Cardinal WS_CLIPCHILDREN = 0x02000000;
constexpr Cardinal WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. A window with just a border gives a nonzero result when
// masked, so a caption test has to compare the masked value with WS_CAPTION.
constexpr Cardinal WS_CAPTION = 0x00C00000;
constexpr Cardinal WS_BORDER = 0x00800000;
constexpr Cardinal WS_DLGFRAME = 0x00400000;
constexpr Cardinal WS_VSCROLL = 0x00200000;
constexpr Cardinal WS_HSCROLL = 0x00100000;
constexpr Cardinal WS_SYSMENU = 0x00080000;
constexpr Cardinal WS_THICKFRAME = 0x00040000;
constexpr Cardinal WS_GROUP = 0x00020000;
constexpr Cardinal WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. In Win32 the bits mean
// group and tab stop on a child control, and the title bar buttons on a window with a caption.
constexpr Cardinal WS_MINIMIZEBOX = 0x00020000;
constexpr Cardinal WS_MAXIMIZEBOX = 0x00010000;
// Extended styles form a separate word from the WS_* styles, and the CS_* class styles below form
// a third. Their values overlap, so they must not be mixed in one field.
constexpr Cardinal WS_EX_DLGMODALFRAME = 0x00000001;
constexpr Cardinal WS_EX_TOPMOST = 0x00000008;
constexpr Cardinal WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr Cardinal WS_EX_TRANSPARENT = 0x00000020;
constexpr Cardinal WS_EX_TOOLWINDOW = 0x00000080;
constexpr Cardinal WS_EX_WINDOWEDGE = 0x00000100;
constexpr Cardinal WS_EX_CLIENTEDGE = 0x00000200;
constexpr Cardinal WS_EX_CONTEXTHELP = 0x00000400;
constexpr Cardinal WS_EX_RIGHT = 0x00001000;
constexpr Cardinal WS_EX_RTLREADING = 0x00002000;
constexpr Cardinal WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr Cardinal WS_EX_CONTROLPARENT = 0x00010000;
constexpr Cardinal WS_EX_STATICEDGE = 0x00020000;
constexpr Cardinal WS_EX_APPWINDOW = 0x00040000;
constexpr Cardinal WS_EX_NOACTIVATE = 0x08000000;
constexpr Cardinal CS_VREDRAW = 0x0001;
constexpr Cardinal CS_HREDRAW = 0x0002;
constexpr Cardinal CS_DBLCLKS = 0x0008;
constexpr Cardinal CS_OWNDC = 0x0020;
constexpr Cardinal CS_SAVEBITS = 0x0800;
// Edit styles.
constexpr Cardinal ES_LEFT = 0x0000;
// The ES_* and LBS_* values use the low 16 bits, which the WS_* styles leave free, so they can be
// combined with those. They overlap each other: 0x0080 is ES_AUTOHSCROLL for an edit and
// LBS_USETABSTOPS for a list.
constexpr Cardinal ES_CENTER = 0x0001;
constexpr Cardinal ES_RIGHT = 0x0002;
constexpr Cardinal ES_MULTILINE = 0x0004;
constexpr Cardinal ES_UPPERCASE = 0x0008;
constexpr Cardinal ES_LOWERCASE = 0x0010;
constexpr Cardinal ES_PASSWORD = 0x0020;
constexpr Cardinal ES_AUTOVSCROLL = 0x0040;
constexpr Cardinal ES_AUTOHSCROLL = 0x0080;
constexpr Cardinal ES_NOHIDESEL = 0x0100;
constexpr Cardinal ES_OEMCONVERT = 0x0400;
constexpr Cardinal ES_READONLY = 0x0800;
constexpr Cardinal ES_WANTRETURN = 0x1000;
// List box styles.
constexpr Cardinal LBS_USETABSTOPS = 0x0080;
constexpr Cardinal LBS_MULTICOLUMN = 0x0200;

// Message boxes: buttons, icons, default button, modality; results.
constexpr Cardinal MB_OK = 0x00000000;
constexpr Cardinal MB_OKCANCEL = 0x00000001;
constexpr Cardinal MB_ABORTRETRYIGNORE = 0x00000002;
constexpr Cardinal MB_YESNOCANCEL = 0x00000003;
constexpr Cardinal MB_YESNO = 0x00000004;
constexpr Cardinal MB_RETRYCANCEL = 0x00000005;
// The button set is a number in the low four bits, not flags: 3 is MB_YESNOCANCEL, not two other
// sets combined. Take each part out with its mask: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is
// 0x0124, which splits into 0x0004, 0x0020 and 0x0100.
constexpr Cardinal MB_TYPEMASK = 0x0000000F;
constexpr Cardinal MB_ICONHAND = 0x00000010;
constexpr Cardinal MB_ICONSTOP = 0x00000010;
constexpr Cardinal MB_ICONERROR = 0x00000010;
constexpr Cardinal MB_ICONQUESTION = 0x00000020;
constexpr Cardinal MB_ICONEXCLAMATION = 0x00000030;
constexpr Cardinal MB_ICONWARNING = 0x00000030;
constexpr Cardinal MB_ICONASTERISK = 0x00000040;
constexpr Cardinal MB_ICONINFORMATION = 0x00000040;
constexpr Cardinal MB_ICONMASK = 0x000000F0;
constexpr Cardinal MB_DEFBUTTON1 = 0x00000000;
constexpr Cardinal MB_DEFBUTTON2 = 0x00000100;
constexpr Cardinal MB_DEFBUTTON3 = 0x00000200;
constexpr Cardinal MB_DEFBUTTON4 = 0x00000300;
constexpr Cardinal MB_DEFMASK = 0x00000F00;
constexpr Cardinal MB_APPLMODAL = 0x00000000;
constexpr Cardinal MB_SYSTEMMODAL = 0x00001000;
constexpr Cardinal MB_TASKMODAL = 0x00002000;
constexpr Cardinal MB_SETFOREGROUND = 0x00010000;
constexpr Cardinal MB_TOPMOST = 0x00040000;
// Results start at 1, leaving 0 free; Win32's MessageBox returns 0 when it fails.
constexpr Integer IDOK = 1;
constexpr Integer IDCANCEL = 2;
constexpr Integer IDABORT = 3;
constexpr Integer IDRETRY = 4;
constexpr Integer IDIGNORE = 5;
constexpr Integer IDYES = 6;
constexpr Integer IDNO = 7;
constexpr Integer IDCLOSE = 8;
constexpr Integer IDHELP = 9;

// Virtual keys.
constexpr Word VK_LBUTTON = 0x01;
// Virtual keys are not characters, though the numbers overlap: VK_DELETE 0x2E is the code of a
// full stop and VK_F1 0x70 that of a small p. CharCode therefore means a key in WM_KEYDOWN and a
// character in WM_CHAR. Letter and digit keys have no names here; their codes are those of the
// capitals and digits, such as 0x41 for A.
constexpr Word VK_RBUTTON = 0x02;
constexpr Word VK_CANCEL = 0x03;
constexpr Word VK_MBUTTON = 0x04;
constexpr Word VK_BACK = 0x08;
constexpr Word VK_TAB = 0x09;
constexpr Word VK_CLEAR = 0x0C;
constexpr Word VK_RETURN = 0x0D;
constexpr Word VK_SHIFT = 0x10;
constexpr Word VK_CONTROL = 0x11;
// The Alt key. Win32 key messages carry this general code; the left and right variants further
// down serve for asking which side is pressed.
constexpr Word VK_MENU = 0x12;
constexpr Word VK_PAUSE = 0x13;
constexpr Word VK_CAPITAL = 0x14;
constexpr Word VK_ESCAPE = 0x1B;
constexpr Word VK_SPACE = 0x20;
constexpr Word VK_PRIOR = 0x21;
constexpr Word VK_NEXT = 0x22;
constexpr Word VK_END = 0x23;
constexpr Word VK_HOME = 0x24;
constexpr Word VK_LEFT = 0x25;
constexpr Word VK_UP = 0x26;
constexpr Word VK_RIGHT = 0x27;
constexpr Word VK_DOWN = 0x28;
constexpr Word VK_SELECT = 0x29;
constexpr Word VK_PRINT = 0x2A;
constexpr Word VK_EXECUTE = 0x2B;
constexpr Word VK_SNAPSHOT = 0x2C;
constexpr Word VK_INSERT = 0x2D;
constexpr Word VK_DELETE = 0x2E;
constexpr Word VK_HELP = 0x2F;
constexpr Word VK_LWIN = 0x5B;
constexpr Word VK_RWIN = 0x5C;
constexpr Word VK_APPS = 0x5D;
// Consecutive, so the digit is the code minus VK_NUMPAD0: 0x67 gives 7. The digit row has other
// codes, 0x30 to 0x39, so a handler for digits has to accept both.
constexpr Word VK_NUMPAD0 = 0x60;
constexpr Word VK_NUMPAD1 = 0x61;
constexpr Word VK_NUMPAD2 = 0x62;
constexpr Word VK_NUMPAD3 = 0x63;
constexpr Word VK_NUMPAD4 = 0x64;
constexpr Word VK_NUMPAD5 = 0x65;
constexpr Word VK_NUMPAD6 = 0x66;
constexpr Word VK_NUMPAD7 = 0x67;
constexpr Word VK_NUMPAD8 = 0x68;
constexpr Word VK_NUMPAD9 = 0x69;
constexpr Word VK_MULTIPLY = 0x6A;
constexpr Word VK_ADD = 0x6B;
constexpr Word VK_SEPARATOR = 0x6C;
constexpr Word VK_SUBTRACT = 0x6D;
constexpr Word VK_DECIMAL = 0x6E;
constexpr Word VK_DIVIDE = 0x6F;
constexpr Word VK_F1 = 0x70;
constexpr Word VK_F2 = 0x71;
constexpr Word VK_F3 = 0x72;
constexpr Word VK_F4 = 0x73;
constexpr Word VK_F5 = 0x74;
constexpr Word VK_F6 = 0x75;
constexpr Word VK_F7 = 0x76;
constexpr Word VK_F8 = 0x77;
constexpr Word VK_F9 = 0x78;
constexpr Word VK_F10 = 0x79;
constexpr Word VK_F11 = 0x7A;
constexpr Word VK_F12 = 0x7B;
// Function keys run without a gap from VK_F1, so the unnamed ones can be computed: Fn is VK_F1 + n
// - 1, and 0x70 + 23 = 0x87 for F24.
constexpr Word VK_F24 = 0x87;
constexpr Word VK_NUMLOCK = 0x90;
constexpr Word VK_SCROLL = 0x91;
constexpr Word VK_LSHIFT = 0xA0;
constexpr Word VK_RSHIFT = 0xA1;
constexpr Word VK_LCONTROL = 0xA2;
constexpr Word VK_RCONTROL = 0xA3;
constexpr Word VK_LMENU = 0xA4;
constexpr Word VK_RMENU = 0xA5;
// The numbered OEM keys stand for positions whose character depends on the keyboard layout. Text
// input belongs in WM_CHAR, not in a mapping from these codes.
constexpr Word VK_OEM_1 = 0xBA;
constexpr Word VK_OEM_PLUS = 0xBB;
constexpr Word VK_OEM_COMMA = 0xBC;
constexpr Word VK_OEM_MINUS = 0xBD;
constexpr Word VK_OEM_PERIOD = 0xBE;
constexpr Word VK_OEM_2 = 0xBF;
constexpr Word VK_OEM_3 = 0xC0;
constexpr Word VK_OEM_4 = 0xDB;
constexpr Word VK_OEM_5 = 0xDC;
constexpr Word VK_OEM_6 = 0xDD;
constexpr Word VK_OEM_7 = 0xDE;
constexpr Word VK_OEM_102 = 0xE2;
