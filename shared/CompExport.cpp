#include "shared/CompExport.h"

#include "platform/classes/Classes.h"
#include "platform/db/DataLinks.h"
#include "platform/db/Fields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <initializer_list>
#include <vector>

namespace {

// Each list holds, in the page's order, the classes of it that the platform provides.
TClass At(const std::vector<TClass> &List, int Index) {
    if (Index < 1 || Index > int(List.size()))
        return nullptr;
    return List[size_t(Index - 1)];
}

} // namespace

TClass GetAtherClass(int Index) {
    static const std::vector<TClass> list = {
        TAction::ClassInfo(),          TField::ClassInfo(),       TStringField::ClassInfo(),
        TWideStringField::ClassInfo(), TGuidField::ClassInfo(),   TNumericField::ClassInfo(),
        TIntegerField::ClassInfo(),    TSmallintField::ClassInfo(), TLargeintField::ClassInfo(),
        TWordField::ClassInfo(),       TAutoIncField::ClassInfo(), TFloatField::ClassInfo(),
        TCurrencyField::ClassInfo(),   TBCDField::ClassInfo(),    TBooleanField::ClassInfo(),
        TDateTimeField::ClassInfo(),   TDateField::ClassInfo(),   TTimeField::ClassInfo(),
        TBinaryField::ClassInfo(),     TBytesField::ClassInfo(),  TVarBytesField::ClassInfo(),
        TBlobField::ClassInfo(),       TMemoField::ClassInfo(),   TGraphicField::ClassInfo(),
        TObjectField::ClassInfo(),     TADTField::ClassInfo(),    TArrayField::ClassInfo(),
        TDataSetField::ClassInfo(),    TReferenceField::ClassInfo(), TVariantField::ClassInfo(),
        TAggregateField::ClassInfo(),
    };
    return At(list, Index);
}

TClass GetStandardClass(int Index) {
    static const std::vector<TClass> list = {TMainMenu::ClassInfo(), TPopupMenu::ClassInfo(),
                                             TActionList::ClassInfo()};
    return At(list, Index);
}

TClass GetAdditionalClass(int Index) {
    static const std::vector<TClass> list = {TScrollBox::ClassInfo()};
    return At(list, Index);
}

TClass GetWin32Class(int Index) {
    static const std::vector<TClass> list = {TImageList::ClassInfo()};
    return At(list, Index);
}

TClass GetDataControlClass(int Index) {
    static const std::vector<TClass> list = {TDataSource::ClassInfo()};
    return At(list, Index);
}

TClass GetFIBPlusClass(int) { return nullptr; }
TClass GetFastReportClass(int) { return nullptr; }
TClass GetExControlClass(int) { return nullptr; }
TClass GetDialogsClass(int) { return nullptr; }

TPaletteClassFunc FindPaletteClassList(const QString &PageName) {
    struct Page {
        const char *Name;
        TPaletteClassFunc Fn;
    };
    static const Page pages[] = {
        {"ATHERCLASS", GetAtherClass},   {"STANDARD", GetStandardClass},       {"ADDITIONAL", GetAdditionalClass},
        {"WIN32", GetWin32Class},        {"DATACONTROL", GetDataControlClass}, {"FIBPLUS", GetFIBPlusClass},
        {"FastReport", GetFastReportClass}, {"ExControl", GetExControlClass},  {"Dialogs", GetDialogsClass},
    };
    for (const Page &p : pages)
        if (CompareText(PageName, QLatin1String(p.Name)) == 0)
            return p.Fn;
    return nullptr;
}

void RegisterNonPaletteClasses() {
    RegisterClasses({TForm::ClassInfo(), TDataModule::ClassInfo(), TMenuItem::ClassInfo()});
}
