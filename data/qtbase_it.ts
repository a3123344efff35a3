<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<!-- The program's own Italian for texts of Qt's dialogs, asked before Qt's catalogue: each
     caption of the printer, page set-up, file, font and colour dialogs an Alt letter of its own, and
     Cancel and OK the letters of the program's own boxes. -->
<context>
    <name>QColorDialog</name>
    <message>
        <source>&amp;Add to Custom Colors</source>
        <translation>Aggiu&amp;ngi ai colori personalizzati</translation>
    </message>
    <message>
        <source>&amp;Green:</source>
        <translation>V&amp;erde:</translation>
    </message>
    <message>
        <source>Hu&amp;e:</source>
        <translation>&amp;Tinta:</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>&amp;Open</source>
        <translation>Ap&amp;ri</translation>
    </message>
</context>
<context>
    <name>QFontDialog</name>
    <message>
        <source>&amp;Underline</source>
        <translation>So&amp;ttolineato</translation>
    </message>
    <message>
        <source>Wr&amp;iting System</source>
        <translation>Siste&amp;ma di scrittura</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Cancel</source>
        <translation>&amp;Annulla</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>QPrintDialog</name>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Stampa</translation>
    </message>
</context>
</TS>
