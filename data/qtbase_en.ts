<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<!-- The program's own English for texts of Qt's dialogs, asked before Qt's catalogue: each
     caption of the printer, page set-up, file, font and colour dialogs an Alt letter of its own, and
     Cancel and OK the letters of the program's own boxes. -->
<context>
    <name>QColorDialog</name>
    <message>
        <source>&amp;Custom colors</source>
        <translation>Custo&amp;m colors</translation>
    </message>
</context>
<context>
    <name>QFontDialog</name>
    <message>
        <source>Font st&amp;yle</source>
        <translation>Font s&amp;tyle</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Cancel</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
</TS>
