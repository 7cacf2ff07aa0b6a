<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<!-- A few German texts, enough to show that a translation reaches QML, C++, plural forms, the
     libraries' messages and the command line. -->
<context>
    <name>ProvenanceBadge</name>
    <message>
        <source>AI</source>
        <translation>KI</translation>
    </message>
</context>
<context>
    <name>quorvane::ShareButtonState</name>
    <message>
        <source>Select screenshots to share</source>
        <translation>Bildschirmfotos zum Teilen auswählen</translation>
    </message>
    <message numerus="yes">
        <source>Share %n screenshots</source>
        <translation>
            <numerusform>%n Bildschirmfoto teilen</numerusform>
            <numerusform>%n Bildschirmfotos teilen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CountText</name>
    <message numerus="yes">
        <source>%n screenshots</source>
        <translation>
            <numerusform>%n Bildschirmfoto</numerusform>
            <numerusform>%n Bildschirmfotos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show these options and exit.</source>
        <translation>Diese Optionen zeigen und beenden.</translation>
    </message>
</context>
<context>
    <name>StoreError</name>
    <message>
        <source>The library store could not be opened</source>
        <translation>Die Mediathek konnte nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>SystemCategories</name>
    <message>
        <source>Receipt</source>
        <translation>Beleg</translation>
    </message>
</context>
</TS>
