<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- English plural forms only: every other text is its own source. -->
<context>
    <name>CountText</name>
    <message numerus="yes">
        <source>%n screenshots</source>
        <translation>
            <numerusform>%n screenshot</numerusform>
            <numerusform>%n screenshots</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quorvane::BulkActions</name>
    <message numerus="yes">
        <source>They move to Recently Deleted and stay recoverable for %n days.</source>
        <translation>
            <numerusform>They move to Recently Deleted and stay recoverable for %n day.</numerusform>
            <numerusform>They move to Recently Deleted and stay recoverable for %n days.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quorvane::OnboardingState</name>
    <message numerus="yes">
        <source>%1 save screenshots into the %2 folder</source>
        <translation>
            <numerusform>%1 saves screenshots into the %2 folder</numerusform>
            <numerusform>%1 save screenshots into the %2 folder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 still save into %2, which %3 keeps watching.</source>
        <translation>
            <numerusform>%1 still saves into %2, which %3 keeps watching.</numerusform>
            <numerusform>%1 still save into %2, which %3 keeps watching.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Your library starts with the %n screenshots imported so far.</source>
        <translation>
            <numerusform>Your library starts with the %n screenshot imported so far.</numerusform>
            <numerusform>Your library starts with the %n screenshots imported so far.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quorvane::StorageModel</name>
    <message numerus="yes">
        <source>Reading the text of %n screenshots — they are compared with the others once it is read.</source>
        <translation>
            <numerusform>Reading the text of %n screenshot — it is compared with the others once it is read.</numerusform>
            <numerusform>Reading the text of %n screenshots — they are compared with the others once it is read.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n look like duplicates</source>
        <translation>
            <numerusform>%n looks like a duplicate</numerusform>
            <numerusform>%n look like duplicates</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n look accidental</source>
        <translation>
            <numerusform>%n looks accidental</numerusform>
            <numerusform>%n look accidental</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n await permanent deletion</source>
        <translation>
            <numerusform>%n awaits permanent deletion</numerusform>
            <numerusform>%n await permanent deletion</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quorvane::QuorvaneApplication</name>
    <message numerus="yes">
        <source>Rebuilt the library from %n originals</source>
        <translation>
            <numerusform>Rebuilt the library from %n original</numerusform>
            <numerusform>Rebuilt the library from %n originals</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quorvane::ShareButtonState</name>
    <message numerus="yes">
        <source>Share %n screenshots</source>
        <translation>
            <numerusform>Share %n screenshot</numerusform>
            <numerusform>Share %n screenshots</numerusform>
        </translation>
    </message>
</context>
</TS>
