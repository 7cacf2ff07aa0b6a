<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<!-- A few German texts, enough to show that a translation reaches QML, C++ and plural forms. -->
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
</TS>
