<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<!-- A few German texts, enough to show that a translation reaches QML, C++, plural forms, the
     libraries' messages, the command line, the status row, banners and import failures. -->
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
    <message>
        <source>The record no longer exists</source>
        <translation>Der Eintrag existiert nicht mehr</translation>
    </message>
    <message>
        <source>The library store failed</source>
        <translation>Die Mediathek meldet einen Fehler</translation>
    </message>
    <message>
        <source>%1: %2.</source>
        <translation>%1: %2.</translation>
    </message>
    <message>
        <source>another program is using the library</source>
        <translation>ein anderes Programm verwendet die Mediathek</translation>
    </message>
    <message>
        <source>the library can only be read, not changed</source>
        <translation>die Mediathek kann nur gelesen, nicht geändert werden</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
</context>
<context>
    <name>SystemCategories</name>
    <message>
        <source>Receipt</source>
        <translation>Beleg</translation>
    </message>
</context>
<context>
    <name>FileSystemError</name>
    <message>
        <source>Couldn&apos;t open %1: %2.</source>
        <translation>„%1“ konnte nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>Couldn&apos;t copy %1: %2.</source>
        <translation>„%1“ konnte nicht kopiert werden: %2.</translation>
    </message>
    <message>
        <source>It isn&apos;t a regular file</source>
        <translation>Es ist keine gewöhnliche Datei</translation>
    </message>
</context>
<context>
    <name>SearchIndexError</name>
    <message>
        <source>Search index couldn&apos;t open at %1.</source>
        <translation>Der Suchindex unter %1 konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>OCRError</name>
    <message>
        <source>The image couldn&apos;t be read for text recognition.</source>
        <translation>Das Bild konnte für die Texterkennung nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>RecognitionError</name>
    <message>
        <source>The recognition language &quot;%1&quot; is not supported.</source>
        <translation>Die Erkennungssprache „%1“ wird nicht unterstützt.</translation>
    </message>
</context>
<context>
    <name>quorvane::ImportCoordinator</name>
    <message>
        <source>Imported %1</source>
        <translation>%1 importiert</translation>
    </message>
    <message>
        <source>Skipped duplicate %1</source>
        <translation>Doppelt, übersprungen: %1</translation>
    </message>
    <message>
        <source>Import problem: %1</source>
        <translation>Importproblem: %1</translation>
    </message>
</context>
<context>
    <name>ImportReason</name>
    <message>
        <source>The file never finished being written.</source>
        <translation>Die Datei wurde nie fertig geschrieben.</translation>
    </message>
    <message>
        <source>The library could not save the item (%1).</source>
        <translation>Die Mediathek konnte das Objekt nicht speichern (%1).</translation>
    </message>
</context>
<context>
    <name>quorvane::MarkdownActions</name>
    <message>
        <source>The edited Markdown could not be saved: %1</source>
        <translation>Das bearbeitete Markdown konnte nicht gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>quorvane::ItemActions</name>
    <message>
        <source>The screenshot could not be archived: %1</source>
        <translation>Das Bildschirmfoto konnte nicht archiviert werden: %1</translation>
    </message>
    <message>
        <source>No file manager could show the screenshot.</source>
        <translation>Kein Dateimanager konnte das Bildschirmfoto zeigen.</translation>
    </message>
</context>
</TS>
