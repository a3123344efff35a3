<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<!-- The program's own French for texts of Qt's dialogs, asked before Qt's catalogue: each
     caption of the printer, page set-up, file, font and colour dialogs an Alt letter of its own, and
     Cancel and OK the letters of the program's own boxes. -->
<context>
    <name>QColorDialog</name>
    <message>
        <source>&amp;Add to Custom Colors</source>
        <translation>Ajouter aux couleurs personnal&amp;isées</translation>
    </message>
    <message>
        <source>&amp;Green:</source>
        <translation>V&amp;ert :</translation>
    </message>
    <message>
        <source>&amp;Pick Screen Color</source>
        <translation>Sélectio&amp;nner une couleur à l'écran</translation>
    </message>
</context>
<context>
    <name>QFontDialog</name>
    <message>
        <source>Font st&amp;yle</source>
        <translation>Sty&amp;le de police</translation>
    </message>
    <message>
        <source>Wr&amp;iting System</source>
        <translation>Systè&amp;me d'écriture</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Cancel</source>
        <translation>&amp;Annuler</translation>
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
        <translation>&amp;Imprimer</translation>
    </message>
</context>
</TS>
