/*
 * Checks TinyXML on a small options document: parsing, typed attribute and text access, printing,
 * and the error flag on bad nesting.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <string>

TEST(TinyXml, ParsesPrintsAndReadsBack)
{
    TiXmlDocument doc;
    doc.Parse("<Morvantix><Options><Width Size=\"4\">D0020000</Width><Name>DVD</Name></Options></Morvantix>");
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();

    TiXmlElement* width = doc.RootElement()->FirstChildElement("Options")->FirstChildElement("Width");
    ASSERT_NE(width, nullptr);
    int size = 0;
    EXPECT_EQ(width->QueryIntAttribute("Size", &size), TIXML_SUCCESS);
    EXPECT_EQ(size, 4);
    EXPECT_STREQ(width->GetText(), "D0020000");

    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks.
    printer.SetStreamPrinting();
    doc.Accept(&printer);
    EXPECT_NE(std::string(printer.CStr()).find("<Name>DVD</Name>"), std::string::npos);
}

TEST(TinyXml, ReportsMalformedDocument)
{
    TiXmlDocument doc;
    // Options is still open when the end tag of Morvantix arrives, so the tags do not match.
    doc.Parse("<Morvantix><Options></Morvantix>");
    EXPECT_TRUE(doc.Error());
}
