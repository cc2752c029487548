#include "shared/CompExportData.h"

#include "platform/db/DataLinks.h"
#include "platform/db/Fields.h"

std::vector<TClass> CompExportDataFieldClasses() {
    return {TField::ClassInfo(),         TStringField::ClassInfo(),    TWideStringField::ClassInfo(),
            TGuidField::ClassInfo(),     TNumericField::ClassInfo(),   TIntegerField::ClassInfo(),
            TSmallintField::ClassInfo(), TLargeintField::ClassInfo(),  TWordField::ClassInfo(),
            TAutoIncField::ClassInfo(),  TFloatField::ClassInfo(),     TCurrencyField::ClassInfo(),
            TBCDField::ClassInfo(),      TBooleanField::ClassInfo(),   TDateTimeField::ClassInfo(),
            TDateField::ClassInfo(),     TTimeField::ClassInfo(),      TBinaryField::ClassInfo(),
            TBytesField::ClassInfo(),    TVarBytesField::ClassInfo(),  TBlobField::ClassInfo(),
            TMemoField::ClassInfo(),     TGraphicField::ClassInfo(),   TObjectField::ClassInfo(),
            TADTField::ClassInfo(),      TArrayField::ClassInfo(),     TDataSetField::ClassInfo(),
            TReferenceField::ClassInfo(), TVariantField::ClassInfo(),  TAggregateField::ClassInfo()};
}

TClass CompExportDataSourceClass() { return TDataSource::ClassInfo(); }
