#pragma once
// Locale settings that number and date text follow. One global instance with the defaults of a Russian desktop;
// tests may change it. Form text and other machine formats use InvariantFormatSettings() (decimal '.').
#include "platform/rtl/Types.h"

#include <QChar>
#include <QString>

struct TFormatSettings {
    Byte CurrencyFormat = 3; // 0 "р.1", 1 "1р.", 2 "р. 1", 3 "1 р."
    Byte NegCurrFormat = 8;  // 8 "-1 р."
    QChar ThousandSeparator = QChar(0x00A0);
    QChar DecimalSeparator = u',';
    Byte CurrencyDecimals = 2;
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u';';
    QString CurrencyString = QStringLiteral("р.");
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongDateFormat = QStringLiteral("d MMMM yyyy 'г.'");
    QString TimeAMString;
    QString TimePMString;
    QString ShortTimeFormat = QStringLiteral("h:nn");
    QString LongTimeFormat = QStringLiteral("h:nn:ss");
    QString ShortMonthNames[12];
    QString LongMonthNames[12];
    QString ShortDayNames[7]; // Sunday first
    QString LongDayNames[7];
    Word TwoDigitYearCenturyWindow = 50;

    TFormatSettings();
    // Settings of the Russian desktop (the defaults).
    static TFormatSettings Russian();
    // '.' decimal, no thousand separator, ISO-like dates, English names: for machine-readable text.
    static TFormatSettings Invariant();
};

// The one global instance every function without an explicit settings argument uses.
extern TFormatSettings FormatSettings;
const TFormatSettings &InvariantFormatSettings();
