<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<!-- The program's own German for texts of Qt's dialogs, asked before Qt's catalogue: each
     caption of the printer, page set-up, file, font and colour dialogs an Alt letter of its own, and
     Cancel and OK the letters of the program's own boxes. -->
<context>
    <name>QColorDialog</name>
    <message>
        <source>&amp;Add to Custom Colors</source>
        <translation>Zu benutzerdefinierten Farben hin&amp;zufügen</translation>
    </message>
    <message>
        <source>&amp;Basic colors</source>
        <translation>Grun&amp;dfarben</translation>
    </message>
    <message>
        <source>&amp;Val:</source>
        <translation>Hell&amp;igkeit:</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
</context>
<context>
    <name>QFontDialog</name>
    <message>
        <source>Stri&amp;keout</source>
        <translation>&amp;Durchgestrichen</translation>
    </message>
    <message>
        <source>Wr&amp;iting System</source>
        <translation>Schriftsyst&amp;em</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>QPrintDialog</name>
    <message>
        <source>&amp;Options &lt;&lt;</source>
        <translation>E&amp;instellungen &lt;&lt;</translation>
    </message>
    <message>
        <source>&amp;Options &gt;&gt;</source>
        <translation>E&amp;instellungen &gt;&gt;</translation>
    </message>
</context>
<context>
    <name>QPrintWidget</name>
    <message>
        <source>Output &amp;file:</source>
        <translation>A&amp;usgabedatei:</translation>
    </message>
</context>
</TS>
