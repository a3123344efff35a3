<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<!-- The program's own Spanish for texts of Qt's dialogs, asked before Qt's catalogue: each
     caption of the printer, page set-up, file, font and colour dialogs an Alt letter of its own, and
     Cancel and OK the letters of the program's own boxes. -->
<context>
    <name>QColorDialog</name>
    <message>
        <source>&amp;Add to Custom Colors</source>
        <translation>Aña&amp;dir a los colores personalizados</translation>
    </message>
    <message>
        <source>&amp;Custom colors</source>
        <translation>C&amp;olores personalizados</translation>
    </message>
    <message>
        <source>&amp;Green:</source>
        <translation>V&amp;erde:</translation>
    </message>
    <message>
        <source>&amp;Pick Screen Color</source>
        <translation>To&amp;mar un color de la pantalla</translation>
    </message>
</context>
<context>
    <name>QFontDialog</name>
    <message>
        <source>&amp;Size</source>
        <translation>Ta&amp;maño</translation>
    </message>
    <message>
        <source>Stri&amp;keout</source>
        <translation>Tac&amp;hado</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Cancel</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
</context>
<context>
    <name>QPrintDialog</name>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Imprimir</translation>
    </message>
</context>
</TS>
