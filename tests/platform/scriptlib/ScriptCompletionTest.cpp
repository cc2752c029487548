// Every member the code editor completes after an object of the interpreter's own classes is reachable from
// scripts: registered on the class or an ancestor, or a published property of the class.
#include "tests/platform/script/ScriptTestUtil.h"

#include "platform/classes/TypInfo.h"

#include <gtest/gtest.h>

namespace {

struct Family {
    const char *Class;
    const char *Members; // blank-separated
};

// The completion table's families that the interpreter's modules register (the data-access pack's, the report
// pack's and the data grid's families belong to their bindings).
const Family kFamilies[] = {
    {"TObject", "Free ClassName"},
    {"TComponent", "Components ComponentCount Owner"},
    {"TControl", "ClientWidth ClientHeight SetBounds Parent Hide Show Repaint Invalidate Refresh"},
    {"TWinControl", "SetFocus Controls ControlCount FindChildControl"},
    {"TCustomComboBox", "DroppedDown ItemIndex"},
    {"TCustomListBox", "ItemIndex SelCount Selected"},
    {"TDataSet", "Open Close First Last Next Prior Cancel Delete Post Append Insert Edit FieldByName FN GetFieldNames "
                 "FindFirst FindLast FindNext FindPrior FreeBookmark GetBookmark GotoBookmark Locate IsEmpty "
                 "EnableControls DisableControls Bof Eof FieldCount RecordCount Fields State Refresh CreateBlobStream"},
    {"TField", "AsBoolean AsCurrency AsDateTime AsFloat AsInteger AsString AsVariant IsNull Size Value"},
    {"TCustomForm", "ShowModal Close SelectNext Canvas ModalResult MDIChildCount MDIChildren"},
    {"TStrings", "Text Add Clear Strings IndexOf AddObject Delete IndexOfName IndexOfObject Insert InsertObject "
                 "LoadFromFile LoadFromStream SaveToFile Move SaveToStream CommaText Count Names Objects Values"},
    {"TStringList", "Sorted"},
    {"TCollection", "Clear Count Items"},
    {"TCanvas", "Draw Ellipse LineTo MoveTo Rectangle RoundRect StretchDraw TextHeight TextOut TextWidth Pixels"},
    {"TApplication", "Terminate Minimize ProcessMessages Restore MessageBox ExeName Title"},
    {"TCommonDialog", "Execute"},
};

bool reachable(TfsClassVariable *cls, const QString &member) {
    for (TfsClassVariable *k = cls; k; k = k->Ancestor()) {
        if (k->FindMember(member.toUpper()))
            return true;
        if (auto meta = static_cast<TClass>(k->ClassRef()); meta && meta->FindProperty(member))
            return true;
    }
    return false;
}

TEST(ScriptCompletion, EveryCompletedMemberIsReachable) {
    for (const Family &f : kFamilies) {
        TfsClassVariable *cls = fsGlobalUnit()->FindClass(QString::fromLatin1(f.Class));
        ASSERT_NE(cls, nullptr) << f.Class;
        for (const QString &m : QString::fromLatin1(f.Members).split(QLatin1Char(' ')))
            EXPECT_TRUE(reachable(cls, m)) << f.Class << "." << m.toStdString();
    }
}

// The palette's classes that exist in the window and dataset layers are known to scripts by name, each with a
// registered ancestor chain down to TObject.
TEST(ScriptCompletion, PaletteClassesAreRegistered) {
    const QString names = QStringLiteral(
        "TMainMenu TPopupMenu TLabel TEdit TMemo TButton TCheckBox TRadioButton TListBox TComboBox TScrollBar "
        "TGroupBox TRadioGroup TPanel TActionList TBitBtn TSpeedButton TMaskEdit TStringGrid TDrawGrid TImage TShape "
        "TBevel TScrollBox TCheckListBox TSplitter TStaticText TControlBar TColorBox TChart TTabControl TPageControl "
        "TRichEdit TTrackBar TProgressBar TUpDown THotKey TAnimate TDateTimePicker TMonthCalendar TTreeView TListView "
        "THeaderControl TStatusBar TToolBar TCoolBar TPageScroller TComboBoxEx TDataSource TDBEdit TDBText "
        "TDBCheckBox TDBComboBox TDBListBox TDBRadioGroup TDBMemo TDBImage TDBNavigator TDBLookupListBox "
        "TDBLookupComboBox TOpenDialog TSaveDialog TOpenPictureDialog TSavePictureDialog TFontDialog TColorDialog "
        "TPrintDialog TPrinterSetupDialog TFindDialog TReplaceDialog TPageSetupDialog TTimer TTabSheet TToolButton "
        "TAction TField TStringField TIntegerField TStream TFileStream TMemoryStream TStringStream");
    for (const QString &n : names.split(QLatin1Char(' '))) {
        TfsClassVariable *cls = fsGlobalUnit()->FindClass(n);
        ASSERT_NE(cls, nullptr) << n.toStdString();
        int depth = 0;
        while (cls->Ancestor() && depth < 50) {
            cls = cls->Ancestor();
            ++depth;
        }
        EXPECT_EQ(cls->Name(), QStringLiteral("TObject")) << n.toStdString();
    }
}

} // namespace
