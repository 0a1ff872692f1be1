<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>nirvok::Certificate</name>
    <message numerus="yes">
        <source>проходов: %n</source>
        <translation>
            <numerusform>%n проход</numerusform>
            <numerusform>%n прохода</numerusform>
            <numerusform>%n проходов</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>nirvok::TForm1</name>
    <message numerus="yes">
        <source>… и ещё %n</source>
        <translation>
            <numerusform>… и ещё %n</numerusform>
            <numerusform>… и ещё %n</numerusform>
            <numerusform>… и ещё %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Уничтожить без возможности восстановления? Элементов: %n</source>
        <translation>
            <numerusform>Уничтожить %n элемент без возможности восстановления?</numerusform>
            <numerusform>Уничтожить %n элемента без возможности восстановления?</numerusform>
            <numerusform>Уничтожить %n элементов без возможности восстановления?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Файлов и папок: %n</source>
        <translation>
            <numerusform>%n файл/папка</numerusform>
            <numerusform>%n файла/папки</numerusform>
            <numerusform>%n файлов/папок</numerusform>
        </translation>
    </message>
</context>
</TS>
