/*
 * Gives module categories their captions and publishes the project's picture and title for
 * streaming, leaving out a picture that has no content.
 */
#include "shared/PrjOptClass.h"

#include "platform/classes/TypInfoPublish.h"
#include "platform/vcl/Graphics.h"

QV_UNIT(PrjOptClass)

QString ModuleCategoryCaption(TModuleCategory Category) {
    switch (Category) {
    case mcBasic:
        return QStringLiteral("Основные");
    case mcCatalogs:
        return QStringLiteral("Справочники");
    case mcDocuments:
        return QStringLiteral("Документы");
    case mcAuxiliary:
        return QStringLiteral("Вспомогательные");
    case mcReports:
        return QStringLiteral("Отчеты");
    }
    // Reached only by a value outside the enum.
    return QString();
}

TProjOptions::TProjOptions(TComponent *AOwner) : TComponent(AOwner), FPicture(std::make_unique<TPicture>()) {}

// Defined here because the header only forward-declares TPicture, and unique_ptr needs the full
// type to delete it.
TProjOptions::~TProjOptions() { FPicture->SetGraphic(nullptr); }

bool TProjOptions::IsPictureStored() const { return FPicture->Graphic() && !FPicture->Graphic()->Empty(); }

// The owned object stays; Value is not adopted.
void TProjOptions::SetPicture(TPicture *Value) { FPicture->Assign(Value); }

QV_PUBLISHED(TProjOptions) {
    P.Object("Picture", &TProjOptions::Picture, &TProjOptions::SetPicture)
        .Stored(&TProjOptions::IsPictureStored);
    P.Str("Title", &TProjOptions::Title, &TProjOptions::SetTitle);
}
